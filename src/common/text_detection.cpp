#include "common/text_detection.h"

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <vector>

#include "common/text_decoding.h"

#if defined(Q_OS_WIN) && __has_include(<icu.h>)
#include <icu.h>  // Windows' own ICU
#else
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#endif

namespace lx {

namespace {

// Text in UTF-16 without a mark shows its zero high bytes (ASCII letters, digits, spaces, line
// ends) at every other position: the odd ones for little-endian, the even ones for big-endian.
// Text in the other encodings has no zero bytes at all. Some CJK characters (U+4E00 一) have a
// zero low byte, so a few zeros on the other side are allowed.
std::optional<bool> plain_utf16_big_endian(const QByteArray& b) {
    if (b.size() < 2 || b.size() % 2 != 0) return std::nullopt;
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < b.size(); i += 2) {
        if (b[i] == 0 && b[i + 1] != 0) ++even;
        if (b[i + 1] == 0 && b[i] != 0) ++odd;
    }
    const qsizetype units = b.size() / 2;
    auto plain = [units](qsizetype many, qsizetype few) {
        return many >= 2 && many * 64 >= units && few * 2 < many;
    };
    if (plain(odd, even)) return false;
    if (plain(even, odd)) return true;
    return std::nullopt;
}

// A Chinese text in UTF-16 whose only ASCII is its line ends has too few zero bytes to show a
// pattern, but its line ends are U+000A or U+000D in one byte order and never in the other.
std::optional<bool> utf16_big_endian_by_line_ends(const QByteArray& b) {
    if (b.size() < 2 || b.size() % 2 != 0) return std::nullopt;
    qsizetype big = 0;
    qsizetype little = 0;
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const char hi = b[i];
        const char lo = b[i + 1];
        if (hi == 0 && (lo == '\n' || lo == '\r')) ++big;
        if (lo == 0 && (hi == '\n' || hi == '\r')) ++little;
    }
    if (big > 0 && little == 0) return true;
    if (little > 0 && big == 0) return false;
    return std::nullopt;
}

bool has_private_use(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) return true;
    }
    return false;
}

struct CharsetCandidate {
    QByteArray name;  // ICU's name: "GB18030", "Shift_JIS", "windows-1252" ...
    int confidence;   // 1..100
};

// The detector's candidates for b, most confident first, judged on at most the first MiB.
QList<CharsetCandidate> detect_charsets(const QByteArray& b) {
    // The statistics settle long before a MiB; a larger file would only cost time.
    constexpr qsizetype kSample = qsizetype(1) << 20;
    QList<CharsetCandidate> out;
    UErrorCode err = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&err),
                                                                              &ucsdet_close);
    if (U_FAILURE(err)) return out;
    ucsdet_setText(detector.get(), b.constData(), int32_t(std::min(b.size(), kSample)), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &err);
    if (U_FAILURE(err)) return out;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &e);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &e);
        if (U_SUCCESS(e) && name != nullptr && confidence > 0) {
            out.append({QByteArray(name), int(confidence)});
        }
    }
    return out;
}

// b decoded with ICU's converter `name`; nothing when the converter is unknown or meets a byte
// sequence that is illegal or unmapped in it.
std::optional<QString> decode_with_icu_strict(const QByteArray& b, const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(name, &err),
                                                                  &ucnv_close);
    if (U_FAILURE(err)) return std::nullopt;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return std::nullopt;
    QString text;
    text.reserve(b.size());
    std::vector<UChar> buffer(1 << 16);
    const char* source = b.constData();
    const char* const end = source + b.size();
    for (;;) {
        UChar* target = buffer.data();
        err = U_ZERO_ERROR;
        ucnv_toUnicode(conv.get(), &target, buffer.data() + buffer.size(), &source, end, nullptr,
                       true, &err);
        text.append(reinterpret_cast<const QChar*>(buffer.data()), target - buffer.data());
        if (err == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(err)) return std::nullopt;
        return text;
    }
}

DecodedText sure(QString text, const char* encoding) {
    return {std::move(text), {QString::fromLatin1(encoding), EncodingCertainty::Sure}};
}

DecodedText unknown(const QByteArray& b) {
    QString text = decode_utf8_dropping_invalid(b);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return {std::move(text), {QStringLiteral("UTF-8"), EncodingCertainty::Unknown}};
}

std::optional<DecodedText> by_mark(const QByteArray& b) {
    std::optional<QString> text;
    const char* name = nullptr;
    if (starts_with_bytes(b, {0xEF, 0xBB, 0xBF})) {
        text = decode_utf8_strict(b);
        name = "UTF-8";
    } else if (starts_with_bytes(b, {0xFF, 0xFE, 0x00, 0x00})) {
        text = decode_utf32_strict(b, false);
        name = "UTF-32LE";
    } else if (starts_with_bytes(b, {0x00, 0x00, 0xFE, 0xFF})) {
        text = decode_utf32_strict(b, true);
        name = "UTF-32BE";
    } else if (starts_with_bytes(b, {0xFF, 0xFE})) {
        text = decode_utf16_strict(b);
        name = "UTF-16LE";
    } else if (starts_with_bytes(b, {0xFE, 0xFF})) {
        text = decode_utf16_strict(b);
        name = "UTF-16BE";
    } else {
        return std::nullopt;
    }
    // Bytes that break the encoding their mark names are damaged, not another encoding.
    return text ? sure(*text, name) : unknown(b);
}

std::optional<DecodedText> utf16_in(const QByteArray& b, std::optional<bool> big_endian) {
    if (!big_endian) return std::nullopt;
    std::optional<QString> text = decode_utf16_strict(b, *big_endian);
    if (!text) return std::nullopt;
    return sure(*text, *big_endian ? "UTF-16BE" : "UTF-16LE");
}

std::optional<QString> decode_candidate(const QByteArray& b, const QByteArray& name) {
    if (name == "GB18030") return decode_gb18030_strict(b);
    std::optional<QString> text = decode_with_icu_strict(b, name.constData());
    // A user-defined area is the sign of another encoding read wrongly.
    if (text && has_private_use(*text)) return std::nullopt;
    return text;
}

// The detector's best candidate that decodes, Sure when its confidence is at least kSure and
// no candidate within kRival of it reads the bytes differently.
std::optional<DecodedText> by_detector(const QByteArray& b, bool* damaged_utf8) {
    constexpr int kSure = 50;
    constexpr int kRival = 10;
    std::optional<DecodedText> best;
    int best_confidence = 0;
    for (const CharsetCandidate& c : detect_charsets(b)) {
        // UTF-16 and UTF-32 were looked for by their zero bytes already; the detector names
        // them for almost any bytes. EBCDIC is no text file of ours.
        if (c.name.startsWith("UTF-16") || c.name.startsWith("UTF-32") ||
            c.name.startsWith("IBM42")) {
            continue;
        }
        if (best && c.confidence + kRival < best_confidence) break;
        if (c.name == "UTF-8") {  // not valid UTF-8, yet the detector's favourite
            if (!best) *damaged_utf8 = true;
            continue;
        }
        std::optional<QString> text = decode_candidate(b, c.name);
        if (!text) continue;
        if (!best) {
            const bool confident = c.confidence >= kSure;
            best = DecodedText{std::move(*text),
                               {QString::fromLatin1(c.name),
                                confident ? EncodingCertainty::Sure : EncodingCertainty::Guessed}};
            best_confidence = c.confidence;
        } else if (*text != best->text) {
            // A close rival reads the bytes otherwise.
            best->encoding.certainty = EncodingCertainty::Guessed;
            break;
        }
    }
    return best;
}

}  // namespace

DecodedText decode_text_detecting(const QByteArray& b) {
    if (std::optional<DecodedText> d = by_mark(b)) return *d;
    if (std::optional<DecodedText> d = utf16_in(b, plain_utf16_big_endian(b))) return *d;
    if (std::optional<QString> text = decode_utf8_strict(b)) return sure(*text, "UTF-8");
    // Other encodings have no zero bytes, so this comes after UTF-8, which may hold U+0000.
    if (std::optional<DecodedText> d = utf16_in(b, utf16_big_endian_by_line_ends(b))) return *d;

    bool damaged_utf8 = false;
    std::optional<DecodedText> detected = by_detector(b, &damaged_utf8);
    if (detected && detected->encoding.certainty == EncodingCertainty::Sure) return *detected;
    if (std::optional<QString> text = decode_gb18030_strict(b)) {
        return {std::move(*text), {QStringLiteral("GB18030"), EncodingCertainty::Guessed}};
    }
    if (damaged_utf8 || is_mostly_utf8(b)) return unknown(b);
    if (detected) return *detected;
    // Single-byte encodings that lose no byte: the most common one, then one that maps all.
    for (const char* name : {"windows-1252", "ISO-8859-1"}) {
        if (std::optional<QString> text = decode_with_icu_strict(b, name)) {
            return {std::move(*text), {QString::fromLatin1(name), EncodingCertainty::Guessed}};
        }
    }
    return unknown(b);
}

std::optional<QString> decode_text_file(const QByteArray& b) {
    DecodedText d = decode_text_detecting(b);
    if (d.encoding.certainty == EncodingCertainty::Unknown) return std::nullopt;
    return std::move(d.text);
}

}  // namespace lx
