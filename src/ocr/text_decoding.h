#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lx {

// Decodes bytes of unknown encoding (Tesseract's output and its messages) with the first
// strict decoder that accepts them: UTF-8 (byte-order mark removed), UTF-16 (the byte-order
// mark chooses the byte order, little-endian without one), GBK, Big5, and finally Latin-1,
// which accepts anything. Absent input gives empty text.
QString _decode_bytes_fallback(const std::optional<QByteArray>& b);

}  // namespace lx
