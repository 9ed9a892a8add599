#pragma once

#include <QString>

namespace lx {

// Writes the text as UTF-8 without a byte-order mark and without translating line ends,
// creating the file's folder first. Written in place; a failed write removes the partial file.
void write_text_file(const QString& path, const QString& text);

// Reads a .txt source whole as UTF-8. Byte sequences that are not valid UTF-8 are dropped
// without notice; a leading byte-order mark stays in the text as U+FEFF.
QString read_text_source(const QString& path);

// The UTF-8 decoding of read_text_source, for bytes already in memory.
QString decode_utf8_dropping_invalid(const QByteArray& bytes);

}  // namespace lx
