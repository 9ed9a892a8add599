#include "formats/pdf_text_measure.h"

#include <algorithm>
#include <cmath>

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

static bool is_printable_ascii(char16_t c) {
    return c >= 0x20 && c <= 0x7E;
}

static int char_width(char16_t c, CidFont font) {
    if (font == CidFont::Helvetica) {
        return is_printable_ascii(c) ? kHelveticaAsciiWidths[c - 0x20]
                                     : kHelveticaAsciiWidths['?' - 0x20];
    }
    // Every character beyond ASCII takes the font's default width (/DW 1000).
    return is_printable_ascii(c) ? kStSongAsciiWidths[c - 0x20] : 1000;
}

QString drawable_text(QStringView line, CidFont font) {
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            ++i;  // one character outside the BMP becomes one '?'
            out += u'?';
        } else if (c.isSurrogate()) {
            out += u'?';  // a lone surrogate is no character at all
        } else if (font == CidFont::Helvetica && !is_printable_ascii(c.unicode())) {
            out += u'?';
        } else {
            out += c;
        }
    }
    return out;
}

double string_width(QStringView s, CidFont font, double size) {
    long long units = 0;
    for (QChar c : s) units += char_width(c.unicode(), font);
    return static_cast<double>(units) * size / 1000.0;
}

qsizetype longest_fitting_prefix(QStringView s, CidFont font, double size, double max_width) {
    // The narrowest glyph bounds how many characters can fit; without this bound a line of
    // hundreds of thousands of characters would cost a whole-line measurement per piece.
    const int narrowest =
        font == CidFont::Helvetica
            ? *std::min_element(std::begin(kHelveticaAsciiWidths), std::end(kHelveticaAsciiWidths))
            : *std::min_element(std::begin(kStSongAsciiWidths), std::end(kStSongAsciiWidths));
    const auto cap =
        static_cast<qsizetype>(std::floor(max_width * 1000.0 / (narrowest * size))) + 1;

    qsizetype low = 1;
    qsizetype high = std::min(s.size(), cap);
    qsizetype best = 0;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        if (string_width(s.first(mid), font, size) <= max_width) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
}

}  // namespace lx
