/*
 * Measures text in 1/1000 em and reduces it to what the chosen font can draw. drawable_text has to
 * run before string_width, which gives a width to each UTF-16 unit it receives, even one that
 * draws nothing. Both work on a single line, because tab stops count from its start. The set of
 * GBK characters behind standard_cjk_font_covers is built when first needed and only read
 * afterwards.
 */
#include "formats/pdf/pdf_text_measure.h"

#include <QStringDecoder>
#include <bitset>

#include "common/text_decoding.h"

namespace lx {

const int kStSongAsciiWidths[95] = {
    207, 270, 342, 467, 462, 797, 710, 239, 374, 374, 423, 605, 238, 375, 238, 334,  // ' '../
    462, 462, 462, 462, 462, 462, 462, 462, 462, 462, 238, 238, 605, 605, 605, 344,  // 0..?
    748, 684, 560, 695, 739, 563, 511, 729, 793, 318, 312, 666, 526, 896, 758, 772,  // @..O
    544, 772, 628, 465, 607, 753, 711, 972, 647, 620, 607, 374, 333, 374, 606, 500,  // P.._
    239, 417, 503, 427, 529, 415, 264, 444, 518, 241, 230, 495, 228, 793, 527, 524,  // `..o
    524, 504, 338, 336, 277, 517, 450, 652, 466, 452, 407, 370, 258, 370, 605,       // p..~
};

// Helvetica's advance widths for U+0020..U+007E (Adobe's standard metrics).
static const int kHelveticaAsciiWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584,
};

// Guards both width tables: a character that passes gives an index c - 0x20 within 0..94.
static bool is_printable_ascii(char16_t c) {
    return c >= 0x20 && c <= 0x7E;
}

bool is_undrawn_control(char32_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F);
}

// Takes a whole code point, so surrogate pairs must be combined first. The variation selectors
// need their own ranges because Unicode classes them as nonspacing marks, not as format
// characters.
bool is_invisible_format(char32_t c) {
    return QChar::category(c) == QChar::Other_Format || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// The BMP characters of GBK, found once by decoding each of its double-byte codes; a row of
// 190 codes is tried whole first, so only the rows with unmapped or user-defined codes are
// decoded code by code.
static const std::bitset<0x10000>& gbk_characters() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const std::bitset<0x10000> set = [] {
        std::bitset<0x10000> s;
        auto mark = [&s](const QString& text) {
            for (QChar c : text) s.set(c.unicode());
        };
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            QByteArray row;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                row.append(char(lead)).append(char(trail));
            }
            // The trail bytes 0x40..0xFE without 0x7F make 190 codes, so any other length means
            // that some code did not give exactly one UTF-16 unit.
            if (const auto text = decode_gbk_strict(row); text && text->size() == 190) {
                mark(*text);
                continue;
            }
            for (qsizetype i = 0; i < row.size(); i += 2) {
                if (const auto one = decode_gbk_strict(row.mid(i, 2)); one && one->size() == 1) {
                    mark(*one);
                }
            }
        }
        return s;
    }();
    return set;
}

bool standard_cjk_font_covers(QStringView text) {
    const std::bitset<0x10000>* gbk = nullptr;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || is_undrawn_control(c)) continue;
        if (ch.isSurrogate()) return false;
        if (is_invisible_format(c)) continue;
        // Fetched at the first character that needs it, so pure ASCII text never pays for building
        // the set.
        if (gbk == nullptr) gbk = &gbk_characters();
        if (!gbk->test(c)) return false;
    }
    return true;
}

QString drawable_text(QStringView line, CidFont font) {
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (is_undrawn_control(c.unicode())) {
            continue;
        } else if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            // The pair is combined before the format test, so a selector such as U+E0100 vanishes
            // instead of becoming '?'.
            const char32_t u = QChar::surrogateToUcs4(c, line[i + 1]);
            ++i;
            if (!is_invisible_format(u)) out += u'?';  // one character outside the BMP, one '?'
        } else if (c.isSurrogate()) {
            out += u'?';  // a lone surrogate is no character at all
        } else if (is_invisible_format(c.unicode())) {
            // Tested before the Helvetica branch, which would otherwise turn a soft hyphen into a
            // visible '?'.
            continue;
        } else if (font == CidFont::Helvetica && c != u'\t' && !is_printable_ascii(c.unicode())) {
            out += u'?';
        } else {
            out += c;
        }
    }
    return out;
}

static int char_width(char16_t c, CidFont font) {
    if (font == CidFont::Helvetica) {
        // Anything else is measured as the '?' that drawable_text puts in its place, 556 units.
        return is_printable_ascii(c) ? kHelveticaAsciiWidths[c - 0x20]
                                     : kHelveticaAsciiWidths['?' - 0x20];
    }
    // Every character beyond ASCII takes the font's default width (/DW 1000).
    return is_printable_ascii(c) ? kStSongAsciiWidths[c - 0x20] : 1000;
}

// The position after c when it starts at x, in 1/1000 em.
static long long advance(long long x, char16_t c, CidFont font) {
    // Integer division finds the last stop passed: from 417 the tab goes to 4000, from 4000 to
    // 8000.
    if (c == u'\t') return (x / kTabStopUnits + 1) * kTabStopUnits;
    return x + char_width(c, font);
}

double string_width(QStringView s, CidFont font, double size) {
    long long units = 0;
    for (QChar c : s) units = advance(units, c.unicode(), font);
    // Scaling comes last, so the tab stops are computed on exact integers: a tab and "A" in
    // StSongLight make 4000 + 684 = 4684 units, or 46.84 points at size 10.
    return static_cast<double>(units) * size / 1000.0;
}

}  // namespace lx
