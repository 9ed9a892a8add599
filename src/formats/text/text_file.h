#pragma once

#include <QString>

#include "common/text_detection.h"

namespace lx {

// Writes the text as UTF-8 without a byte-order mark and without translating line ends, at
// exactly `path` (its folder must exist). A failed write removes the partial file.
void write_text_file(const QString& path, const QString& text);

// Reads a .txt source whole, in the encoding decode_text_detecting finds (its byte-order mark
// removed). When none is recognised it is read as UTF-8 with the invalid bytes dropped and
// *recognised, when given, is set to false.
QString read_text_source(const QString& path, bool* recognised = nullptr);

// The same, telling in *encoding the encoding it was read in and how sure that is (see
// decode_text_detecting), so that a guess can be logged.
QString read_text_source(const QString& path, TextEncoding* encoding);

}  // namespace lx
