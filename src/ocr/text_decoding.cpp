#include "ocr/text_decoding.h"

#include <QStringDecoder>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace lx {

namespace {

std::optional<QString> decode_utf8(const QByteArray& b) {
    // Qt's decoder drops one leading byte-order mark and flags every invalid sequence,
    // encoded surrogates and overlong forms included.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(b);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Written out by hand because Qt's UTF-16 decoder lets unpaired surrogates through.
std::optional<QString> decode_utf16(const QByteArray& b) {
    if (b.size() % 2 != 0) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    qsizetype n = b.size() / 2;
    bool big_endian = false;
    if (n > 0 && p[0] == 0xFE && p[1] == 0xFF) {
        big_endian = true;
        p += 2;
        --n;
    } else if (n > 0 && p[0] == 0xFF && p[1] == 0xFE) {
        p += 2;
        --n;
    }
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u =
            big_endian ? qFromBigEndian<quint16>(p + 2 * i) : qFromLittleEndian<quint16>(p + 2 * i);
        text[i] = QChar(u);
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text[i + 1].isLowSurrogate()) return std::nullopt;
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

// The byte structure shared by GBK and Big5: ASCII single bytes, or a lead byte 0x81..0xFE
// and a trail byte from the encoding's ranges. ICU's converters (which Qt uses for both)
// accept more than the encodings define: stray 0x80 and 0xFF bytes and the user-defined
// areas, which they map to private-use characters. Both are refused here, so that text in
// another encoding falls through to the next decoder instead of coming out as garbage.
bool double_byte_structure_ok(const QByteArray& b, bool (*trail_ok)(uchar)) {
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<uchar>(b[i]);
        if (c < 0x80) continue;
        if (c == 0x80 || c == 0xFF || i + 1 >= b.size()) return false;
        if (!trail_ok(static_cast<uchar>(b[++i]))) return false;
    }
    return true;
}

bool gbk_trail(uchar c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
}
bool big5_trail(uchar c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}

#ifdef Q_OS_WIN
// Qt for Windows is usually built without ICU and then knows no GBK or Big5: Windows' own
// code pages 936 and 950 decode them strictly instead.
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

std::optional<QString> decode_double_byte(const QByteArray& b, const char* name,
                                          bool (*trail_ok)(uchar)) {
    if (!double_byte_structure_ok(b, trail_ok)) return std::nullopt;
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    QString text;
    if (decoder.isValid()) {
        text = decoder.decode(b);
        if (decoder.hasError()) return std::nullopt;
    } else {
#ifdef Q_OS_WIN
        const auto decoded = decode_with_code_page(b, qstrcmp(name, "GBK") == 0 ? 936 : 950);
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

}  // namespace

QString _decode_bytes_fallback(const std::optional<QByteArray>& b) {
    if (!b) return QString();
    if (auto text = decode_utf8(*b)) return *text;
    if (auto text = decode_utf16(*b)) return *text;
    if (auto text = decode_double_byte(*b, "GBK", gbk_trail)) return *text;
    if (auto text = decode_double_byte(*b, "Big5", big5_trail)) return *text;
    return QString::fromLatin1(*b);
}

}  // namespace lx
