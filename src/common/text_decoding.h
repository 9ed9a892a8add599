#pragma once

#include <initializer_list>

#include <QByteArray>
#include <QString>
#include <optional>

namespace lx {

// True when the bytes begin with `mark` (a byte-order mark, say).
bool starts_with_bytes(const QByteArray& b, std::initializer_list<uchar> mark);

// Strict decoders: each gives the text, or nothing when the bytes are not valid in its
// encoding. The double-byte ones also refuse the user-defined areas, which the converters map
// to private-use characters, so that text in another encoding falls through to the next one.
std::optional<QString> decode_utf8_strict(const QByteArray& b);  // one leading mark removed
// A leading mark chooses the byte order and is removed; without one, big_endian does.
std::optional<QString> decode_utf16_strict(const QByteArray& b, bool big_endian = false);
std::optional<QString> decode_utf32_strict(const QByteArray& b, bool big_endian);
std::optional<QString> decode_gbk_strict(const QByteArray& b);
std::optional<QString> decode_gb18030_strict(const QByteArray& b);
std::optional<QString> decode_big5_strict(const QByteArray& b);

// UTF-8 in which each byte that starts no well-formed sequence is dropped on its own.
QString decode_utf8_dropping_invalid(const QByteArray& bytes);

// Lenient decoders for text whose byte-order mark names the encoding: each ill-formed
// sequence (a truncated or invalid UTF-8 sequence, an unpaired surrogate, a code point out of
// range, a last unit cut short) becomes one U+FFFD and is counted in *replaced. A leading mark
// is removed; without one, big_endian chooses the byte order.
QString decode_utf8_replacing(const QByteArray& b, qsizetype* replaced);
QString decode_utf16_replacing(const QByteArray& b, bool big_endian, qsizetype* replaced);
QString decode_utf32_replacing(const QByteArray& b, bool big_endian, qsizetype* replaced);

// How many three- and four-byte sequences the bytes hold when they are well-formed UTF-8
// (no mark removed), or -1 when they are not.
qsizetype utf8_long_sequences(const char* p, qsizetype n);

// At least as many well-formed multi-byte UTF-8 sequences as bytes that start none: UTF-8
// with some damage rather than another encoding, whose bytes form few such sequences by chance.
bool is_mostly_utf8(const QByteArray& b);

// Decodes Tesseract's output and its messages with the first strict decoder that accepts
// them: UTF-8, UTF-16 (the byte-order mark chooses the byte order, little-endian without one),
// GBK, Big5, and finally Latin-1, which accepts anything. Absent input gives empty text.
QString decode_bytes_fallback(const std::optional<QByteArray>& b);

}  // namespace lx
