#pragma once

#include <QString>

namespace lx {

// Writes the text as UTF-8 without a byte-order mark and without translating line ends, at
// exactly `path` (its folder must exist). A failed write removes the partial file.
void write_text_file(const QString& path, const QString& text);

// Reads a .txt source whole, in the encoding decode_text_file recognises (its byte-order mark
// removed). When none is recognised it is read as UTF-8 with the invalid bytes dropped and
// *recognised, when given, is set to false.
QString read_text_source(const QString& path, bool* recognised = nullptr);

}  // namespace lx
