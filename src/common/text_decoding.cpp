#include "common/text_decoding.h"

#include <QStringDecoder>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace lx {

bool starts_with_bytes(const QByteArray& b, std::initializer_list<uchar> mark) {
    if (b.size() < qsizetype(mark.size())) return false;
    qsizetype i = 0;
    for (uchar m : mark) {
        if (static_cast<uchar>(b[i++]) != m) return false;
    }
    return true;
}

namespace {

// The byte structure of the double-byte encodings: ASCII single bytes, or a lead byte
// 0x81..0xFE and a trail byte from the encoding's ranges; GB18030 adds four-byte sequences
// (lead, digit, lead, digit). ICU's converters accept stray 0x80 and 0xFF bytes as characters,
// so the structure is checked here first.
enum class DoubleByte { Gbk, Gb18030, Big5 };

bool double_byte_structure_ok(const QByteArray& b, DoubleByte kind) {
    auto trail_ok = [kind](uchar c) {
        if (c >= 0x40 && c <= 0x7E) return true;
        return kind == DoubleByte::Big5 ? (c >= 0xA1 && c <= 0xFE) : (c >= 0x80 && c <= 0xFE);
    };
    auto lead_ok = [](uchar c) { return c >= 0x81 && c <= 0xFE; };
    auto digit = [](uchar c) { return c >= 0x30 && c <= 0x39; };
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80) continue;
        if (!lead_ok(p[i]) || i + 1 >= n) return false;
        if (kind == DoubleByte::Gb18030 && digit(p[i + 1])) {
            if (i + 3 >= n || !lead_ok(p[i + 2]) || !digit(p[i + 3])) return false;
            i += 3;
            continue;
        }
        if (!trail_ok(p[++i])) return false;
    }
    return true;
}

#ifdef Q_OS_WIN
// Qt for Windows is usually built without ICU and then knows none of these encodings:
// Windows' own code pages decode them strictly instead.
std::optional<QString> decode_with_code_page(const QByteArray& b, UINT code_page) {
    if (b.isEmpty()) return QString();
    const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, b.constData(), int(b.size()),
                                      nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(size_t(n), L'\0');
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, b.constData(), int(b.size()),
                            wide.data(), n) != n) {
        return std::nullopt;
    }
    return QString::fromStdWString(wide);
}
#endif

std::optional<QString> decode_double_byte(const QByteArray& b, DoubleByte kind) {
    if (!double_byte_structure_ok(b, kind)) return std::nullopt;
    static constexpr const char* kNames[] = {"GBK", "GB18030", "Big5"};
    QStringDecoder decoder(kNames[int(kind)], QStringConverter::Flag::Stateless);
    QString text;
    if (decoder.isValid()) {
        text = decoder.decode(b);
        if (decoder.hasError()) return std::nullopt;
    } else {
#ifdef Q_OS_WIN
        static constexpr UINT kCodePages[] = {936, 54936, 950};
        const auto decoded = decode_with_code_page(b, kCodePages[int(kind)]);
        if (!decoded) return std::nullopt;
        text = *decoded;
#else
        return std::nullopt;  // a Qt built without ICU
#endif
    }
    for (QChar c : text) {
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) return std::nullopt;
    }
    return text;
}

bool has_only_paired_surrogates(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<QString> decode_utf8_strict(const QByteArray& b) {
    // Qt's decoder drops one leading byte-order mark and flags every invalid sequence,
    // encoded surrogates and overlong forms included.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(b);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Written out by hand because Qt's UTF-16 decoder lets unpaired surrogates through.
std::optional<QString> decode_utf16_strict(const QByteArray& b, bool big_endian) {
    if (b.size() % 2 != 0) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    qsizetype n = b.size() / 2;
    if (starts_with_bytes(b, {0xFE, 0xFF})) {
        big_endian = true;
        p += 2;
        --n;
    } else if (starts_with_bytes(b, {0xFF, 0xFE})) {
        big_endian = false;
        p += 2;
        --n;
    }
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        text[i] = QChar(big_endian ? qFromBigEndian<quint16>(p + 2 * i)
                                   : qFromLittleEndian<quint16>(p + 2 * i));
    }
    if (!has_only_paired_surrogates(text)) return std::nullopt;
    return text;
}

std::optional<QString> decode_utf32_strict(const QByteArray& b, bool big_endian) {
    if (b.size() % 4 != 0) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    QString text;
    text.reserve(b.size() / 4);
    for (qsizetype i = 0; i < b.size(); i += 4) {
        const char32_t c =
            big_endian ? qFromBigEndian<quint32>(p + i) : qFromLittleEndian<quint32>(p + i);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (i == 0 && c == 0xFEFF) continue;
        text.append(QString::fromUcs4(&c, 1));
    }
    return text;
}

std::optional<QString> decode_gbk_strict(const QByteArray& b) {
    return decode_double_byte(b, DoubleByte::Gbk);
}

std::optional<QString> decode_gb18030_strict(const QByteArray& b) {
    return decode_double_byte(b, DoubleByte::Gb18030);
}

std::optional<QString> decode_big5_strict(const QByteArray& b) {
    return decode_double_byte(b, DoubleByte::Big5);
}

QString decode_bytes_fallback(const std::optional<QByteArray>& b) {
    if (!b) return QString();
    if (auto text = decode_utf8_strict(*b)) return *text;
    if (auto text = decode_utf16_strict(*b)) return *text;
    if (auto text = decode_gbk_strict(*b)) return *text;
    if (auto text = decode_big5_strict(*b)) return *text;
    return QString::fromLatin1(*b);
}

// Length of the well-formed UTF-8 sequence starting at p (at most n bytes), or 0 when there is
// none. The ranges are those of the Unicode standard's table of well-formed byte sequences, so
// overlong forms, surrogates and values above U+10FFFF are all rejected.
static int valid_sequence_length(const uchar* p, qsizetype n, char32_t* out) {
    const uchar b0 = p[0];
    auto cont = [&](int i, uchar lo, uchar hi) { return i < n && p[i] >= lo && p[i] <= hi; };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1, 0x80, 0xBF)) return 0;
        *out = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const uchar lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const uchar hi = b0 == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF)) return 0;
        *out = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const uchar lo = b0 == 0xF0 ? 0x90 : 0x80;
        const uchar hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return 0;
        *out = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
               (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

qsizetype utf8_long_sequences(const char* bytes, qsizetype n) {
    const auto* p = reinterpret_cast<const uchar*>(bytes);
    qsizetype count = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const int len = valid_sequence_length(p + i, n - i, &c);
        if (len == 0) return -1;
        if (len >= 3) ++count;
        i += len;
    }
    return count;
}

bool is_mostly_utf8(const QByteArray& b) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const qsizetype n = b.size();
    qsizetype valid = 0;
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const int len = valid_sequence_length(p + i, n - i, &c);
        if (len == 0) {
            ++invalid;
            ++i;
        } else {
            ++valid;
            i += len;
        }
    }
    return valid > 0 && valid >= invalid;
}

QString decode_utf8_replacing(const QByteArray& b, qsizetype* replaced) {
    QString out;
    out.reserve(b.size());
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const qsizetype n = b.size();
    qsizetype i = starts_with_bytes(b, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    while (i < n) {
        if (p[i] < 0x80) {
            out.append(QChar(char16_t(p[i++])));
            continue;
        }
        char32_t c = 0;
        const int len = valid_sequence_length(p + i, n - i, &c);
        if (len == 0) {
            // One U+FFFD for a lead byte and the continuation bytes that still followed it.
            const int expected = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : p[i] >= 0xC2 ? 2 : 1;
            ++i;
            for (int k = 1; k < expected && i < n && (p[i] & 0xC0) == 0x80; ++k) ++i;
            out.append(QChar(0xFFFD));
            ++*replaced;
            continue;
        }
        out.append(QString::fromUcs4(&c, 1));
        i += len;
    }
    return out;
}

QString decode_utf16_replacing(const QByteArray& b, bool big_endian, qsizetype* replaced) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    qsizetype n = b.size() / 2;
    if (starts_with_bytes(b, {0xFE, 0xFF}) || starts_with_bytes(b, {0xFF, 0xFE})) {
        big_endian = p[0] == 0xFE;
        p += 2;
        --n;
    }
    auto unit = [&](qsizetype i) {
        return big_endian ? qFromBigEndian<quint16>(p + 2 * i)
                          : qFromLittleEndian<quint16>(p + 2 * i);
    };
    QString text;
    text.reserve(n + 1);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c(unit(i));
        if (c.isHighSurrogate() && i + 1 < n && QChar(unit(i + 1)).isLowSurrogate()) {
            text.append(c).append(QChar(unit(++i)));
        } else if (c.isSurrogate()) {
            text.append(QChar(0xFFFD));
            ++*replaced;
        } else {
            text.append(c);
        }
    }
    if (b.size() % 2 != 0) {  // a last byte without its pair
        text.append(QChar(0xFFFD));
        ++*replaced;
    }
    return text;
}

QString decode_utf32_replacing(const QByteArray& b, bool big_endian, qsizetype* replaced) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    QString text;
    text.reserve(b.size() / 4 + 1);
    const qsizetype whole = b.size() / 4 * 4;
    for (qsizetype i = 0; i < whole; i += 4) {
        const char32_t c =
            big_endian ? qFromBigEndian<quint32>(p + i) : qFromLittleEndian<quint32>(p + i);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            text.append(QChar(0xFFFD));
            ++*replaced;
            continue;
        }
        if (i == 0 && c == 0xFEFF) continue;
        text.append(QString::fromUcs4(&c, 1));
    }
    if (whole != b.size()) {
        text.append(QChar(0xFFFD));
        ++*replaced;
    }
    return text;
}

QString decode_utf8_dropping_invalid(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            out.append(QChar(char16_t(p[i])));
            ++i;
            continue;
        }
        char32_t c = 0;
        const int len = valid_sequence_length(p + i, n - i, &c);
        if (len == 0) {
            ++i;  // a byte that starts no valid sequence is dropped on its own
            continue;
        }
        if (c < 0x10000) {
            out.append(QChar(char16_t(c)));
        } else {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        }
        i += len;
    }
    return out;
}

}  // namespace lx
