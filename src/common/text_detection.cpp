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

// A byte-order mark decides the encoding; what breaks it is damage, read as U+FFFD.
std::optional<DecodedText> by_mark(const QByteArray& b) {
    qsizetype replaced = 0;
    QString text;
    const char* name = nullptr;
    if (starts_with_bytes(b, {0xEF, 0xBB, 0xBF})) {
        text = decode_utf8_replacing(b, &replaced);
        name = "UTF-8";
    } else if (starts_with_bytes(b, {0xFF, 0xFE, 0x00, 0x00})) {
        text = decode_utf32_replacing(b, false, &replaced);
        name = "UTF-32LE";
    } else if (starts_with_bytes(b, {0x00, 0x00, 0xFE, 0xFF})) {
        text = decode_utf32_replacing(b, true, &replaced);
        name = "UTF-32BE";
    } else if (starts_with_bytes(b, {0xFF, 0xFE})) {
        text = decode_utf16_replacing(b, false, &replaced);
        name = "UTF-16LE";
    } else if (starts_with_bytes(b, {0xFE, 0xFF})) {
        text = decode_utf16_replacing(b, true, &replaced);
        name = "UTF-16BE";
    } else {
        return std::nullopt;
    }
    DecodedText d = sure(std::move(text), name);
    d.encoding.replaced = replaced;
    return d;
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

// Characters no text file holds in number: C0 controls but tab, line ends, form feed, the DOS
// end-of-file mark and the escape of terminal colours; DEL; the C1 controls, which Latin-1
// gives for bytes no Western text has.
bool is_binary_char(char16_t c) {
    if (c < 0x20) {
        return c != u'\t' && c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r' && c != 0x1A &&
               c != 0x1B;
    }
    return c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// More than one character in twenty of those (and at least three, so that a stray NUL at the
// end of a text is not enough): random bytes or a binary file, whatever it was read as.
bool looks_binary(const QString& text) {
    qsizetype bad = 0;
    for (QChar c : text) bad += is_binary_char(c.unicode()) ? 1 : 0;
    return bad >= 3 && bad * 20 > text.size();
}

// Characters a Chinese text's double-byte ones are: ideographs and radicals, CJK and
// full-width punctuation, kana and bopomofo, the general punctuation of “”…—, and the
// ideographs beyond the BMP.
bool is_cjk_char(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x2010 && c <= 0x206F) || (c >= 0xD800 && c <= 0xDFFF) || c == 0x00B7;
}

// How a double-byte reading of some bytes looks: of its multi-byte sequences, how many lie in
// the encoding's area of everyday characters (GB2312 for GB18030; the symbols and frequent
// characters A140..C67E for Big5), and of its non-ASCII characters how many are CJK.
struct CjkReading {
    qsizetype sequences = 0;
    qsizetype common = 0;
    qsizetype common_pairs = 0;  // common, but the four-byte sequences
    qsizetype four_byte = 0;
    qsizetype non_ascii = 0;
    qsizetype cjk = 0;

    double common_share() const { return sequences > 0 ? double(common) / sequences : 0.0; }
    // Mostly CJK characters, mostly from the everyday area: a misread Western text gives
    // letters glued to rare characters, a misread Big5 text rare GBK characters. GB18030's
    // four-byte sequences (a letter with a digit between two high bytes) hardly come by
    // chance, so they count for it whatever they encode.
    bool mostly_cjk() const {
        return sequences > 0 && (cjk + four_byte) * 4 >= non_ascii * 3 &&
               common * 5 >= sequences * 4;
    }
};

std::optional<CjkReading> cjk_reading(const QByteArray& b, bool big5) {
    std::optional<QString> text = big5 ? decode_big5_strict(b) : decode_gb18030_strict(b);
    if (!text) return std::nullopt;
    CjkReading r;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (p[i] < 0x80) continue;
        ++r.sequences;
        const uchar lead = p[i];
        const uchar next = i + 1 < b.size() ? p[i + 1] : 0;
        if (!big5 && next >= 0x30 && next <= 0x39) {
            ++r.four_byte;
            ++r.common;
            i += 3;
            continue;
        }
        ++i;
        if (big5 ? lead >= 0xA1 && (lead < 0xC6 || (lead == 0xC6 && next <= 0x7E))
                 : lead >= 0xA1 && lead <= 0xF7 && next >= 0xA1) {
            ++r.common;
            ++r.common_pairs;
        }
    }
    for (QChar c : *text) {
        if (c.unicode() < 0x80) continue;
        ++r.non_ascii;
        if (is_cjk_char(c.unicode())) ++r.cjk;
    }
    return r;
}

// The GB18030 or Big5 reading that gives mostly CJK characters, the one with more everyday
// characters when both do (its statistics only: the text is decoded once chosen). It is Sure with
// eight everyday double-byte characters or more, nineteen in twenty of its sequences everyday ones,
// and no close rival.
std::optional<TextEncoding> by_cjk_reading(const QByteArray& b) {
    std::optional<CjkReading> gb = cjk_reading(b, false);
    std::optional<CjkReading> big5 = cjk_reading(b, true);
    if (gb && !gb->mostly_cjk()) gb.reset();
    if (big5 && !big5->mostly_cjk()) big5.reset();
    if (!gb && !big5) return std::nullopt;
    const bool take_big5 = big5 && (!gb || big5->common_share() > gb->common_share());
    const CjkReading& best = take_big5 ? *big5 : *gb;
    const std::optional<CjkReading>& rival = take_big5 ? gb : big5;
    const bool clear = best.common_pairs >= 8 && best.common * 20 >= best.sequences * 19 &&
                       (!rival || rival->common_share() + 0.2 <= best.common_share());
    return TextEncoding{QString::fromLatin1(take_big5 ? "Big5" : "GB18030"),
                        clear ? EncodingCertainty::Sure : EncodingCertainty::Guessed};
}

// The encodings whose text a GB18030 or Big5 reading may be mistaken for and is preferred to:
// every single-byte code page.
bool is_single_byte(const QString& name) {
    static const char* const kMultiByte[] = {"GB18030", "Big5",      "EUC-JP",
                                             "EUC-KR",  "Shift_JIS", "ISO-2022"};
    for (const char* m : kMultiByte) {
        if (name.startsWith(QLatin1String(m))) return false;
    }
    return !name.startsWith(QLatin1String("UTF"));
}

// A file of UTF-8 lines and GB18030 lines (text pasted together from two sources): each line
// in what it is valid in. It takes lines of both kinds, none valid in neither, and at least
// three three- or four-byte sequences in the UTF-8 lines, which GBK text forms by chance
// only in a short line.
std::optional<DecodedText> by_lines(const QByteArray& b) {
    // First the bytes alone, so that a file of one encoding costs no decoding here.
    qsizetype long_sequences = 0;
    bool some_invalid = false;
    for (qsizetype start = 0; start < b.size();) {
        qsizetype end = b.indexOf('\n', start);
        end = end < 0 ? b.size() : end + 1;
        const qsizetype n = utf8_long_sequences(b.constData() + start, end - start);
        if (n < 0) {
            some_invalid = true;
        } else {
            long_sequences += n;
        }
        start = end;
    }
    if (!some_invalid || long_sequences < 3) return std::nullopt;
    QString text;
    qsizetype gb_lines = 0;
    for (qsizetype start = 0; start < b.size();) {
        qsizetype end = b.indexOf('\n', start);
        end = end < 0 ? b.size() : end + 1;
        const QByteArray line = b.mid(start, end - start);
        start = end;
        if (utf8_long_sequences(line.constData(), line.size()) >= 0) {
            text += QString::fromUtf8(line);
        } else if (std::optional<QString> g = decode_gb18030_strict(line)) {
            ++gb_lines;
            text += *g;
        } else {
            return std::nullopt;
        }
    }
    DecodedText d = sure(std::move(text), "UTF-8");
    d.encoding.gb18030_lines = gb_lines;
    return d;
}

}  // namespace

namespace {

DecodedText decode_without_mark(const QByteArray& b) {
    if (std::optional<DecodedText> d = utf16_in(b, plain_utf16_big_endian(b))) return *d;
    if (std::optional<QString> text = decode_utf8_strict(b)) return sure(*text, "UTF-8");
    // Other encodings have no zero bytes, so this comes after UTF-8, which may hold U+0000.
    if (std::optional<DecodedText> d = utf16_in(b, utf16_big_endian_by_line_ends(b))) return *d;
    if (std::optional<DecodedText> d = by_lines(b)) return *d;

    bool damaged_utf8 = false;
    std::optional<DecodedText> detected = by_detector(b, &damaged_utf8);
    const std::optional<TextEncoding> cjk = by_cjk_reading(b);
    // The detector is trusted on the CJK encodings it is sure of, not on a Western code page
    // against a reading that gives Chinese.
    if (detected && detected->encoding.certainty == EncodingCertainty::Sure &&
        !(cjk && is_single_byte(detected->encoding.name))) {
        return *detected;
    }
    if (cjk) {
        detected.reset();  // one decoded copy of a large file at a time
        std::optional<QString> text =
            cjk->name == QLatin1String("Big5") ? decode_big5_strict(b) : decode_gb18030_strict(b);
        return {std::move(*text), *cjk};
    }
    if (damaged_utf8 || is_mostly_utf8(b)) return unknown(b);
    // The detector guesses among what remains; GB18030 as a whole comes after it.
    if (detected) return *detected;
    if (std::optional<QString> text = decode_gb18030_strict(b)) {
        return {std::move(*text), {QStringLiteral("GB18030"), EncodingCertainty::Guessed}};
    }
    // Single-byte encodings that lose no byte: the most common one, then one that maps all.
    for (const char* name : {"windows-1252", "ISO-8859-1"}) {
        if (std::optional<QString> text = decode_with_icu_strict(b, name)) {
            return {std::move(*text), {QString::fromLatin1(name), EncodingCertainty::Guessed}};
        }
    }
    return unknown(b);
}

}  // namespace

DecodedText decode_text_detecting(const QByteArray& b) {
    if (std::optional<DecodedText> d = by_mark(b)) return *d;
    DecodedText d = decode_without_mark(b);
    if (looks_binary(d.text)) d.encoding.certainty = EncodingCertainty::NotText;
    return d;
}

std::optional<QString> decode_text_file(const QByteArray& b) {
    DecodedText d = decode_text_detecting(b);
    if (d.encoding.certainty == EncodingCertainty::Unknown ||
        d.encoding.certainty == EncodingCertainty::NotText) {
        return std::nullopt;
    }
    return std::move(d.text);
}

}  // namespace lx
