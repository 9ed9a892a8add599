#include "formats/pdf/ocr_text_layer.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "common/errors.h"
#include "formats/pdf/glyphless_font.h"
#include "formats/pdf/qpdf_flate.h"

namespace lx {

namespace {

// Every glyph of the font is this wide (thousandths of the size); Tz stretches it to the box.
constexpr double kGlyphWidth = 0.5;

bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) ||  // radicals
           (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
           (c >= 0x3190 && c <= 0x31FF) ||  // kanbun, strokes, katakana extension
           (c >= 0x3400 && c <= 0x4DBF) ||  // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFF60) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // extensions B and later
}

char32_t first_char(const QString& s) {
    const QList<uint> u = s.toUcs4();
    return u.isEmpty() ? 0 : u.first();
}

char32_t last_char(const QString& s) {
    const QList<uint> u = s.toUcs4();
    return u.isEmpty() ? 0 : u.last();
}

// The text as 2-byte codes of the font, one per UTF-16 unit of the Basic Multilingual Plane.
QByteArray hex_codes(const QString& text, int& count) {
    QByteArray hex;
    count = 0;
    for (const uint c : text.toUcs4()) {
        const uint code = c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
        hex += QByteArray::number(code, 16).rightJustified(4, '0').toUpper();
        ++count;
    }
    return hex;
}

// A number as PDF writes it: no exponent, no trailing zeros.
QByteArray num(double v) {
    QByteArray text = QByteArray::number(v, 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    if (text == "-0") text = "0";
    return text;
}

struct Vec {
    double x = 0, y = 0;
};

double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}

// A box of the image in page points (y up) and its extent along the text direction `d` and
// across it, towards the tops of the letters `n`.
struct Extent {
    double t0, t1, s0, s1;
};

Extent extent_of(const QRectF& px, double scale, double page_height, Vec d, Vec n) {
    const Vec corners[] = {{px.left() * scale, page_height - px.top() * scale},
                           {px.right() * scale, page_height - px.top() * scale},
                           {px.left() * scale, page_height - px.bottom() * scale},
                           {px.right() * scale, page_height - px.bottom() * scale}};
    Extent e{1e300, -1e300, 1e300, -1e300};
    for (const Vec& c : corners) {
        e.t0 = std::min(e.t0, dot(c, d));
        e.t1 = std::max(e.t1, dot(c, d));
        e.s0 = std::min(e.s0, dot(c, n));
        e.s1 = std::max(e.s1, dot(c, n));
    }
    return e;
}

// A piece of the line drawn with one horizontal scaling: from t0 to t1 along the text.
struct Piece {
    QString text;
    double t0, t1;
};

// Readers put a space only where the gap before the next word is wide enough, whatever the
// space character says: a narrower gap is widened to this share of the size.
constexpr double kMinSpace = 0.25;

QList<Piece> pieces_of(const OcrLine& line, double scale, double page_height, Vec d, Vec n,
                       double size) {
    QList<Piece> pieces;
    QList<const OcrWord*> words;
    for (const OcrWord& w : line.words) {
        if (!w.text.trimmed().isEmpty()) words.append(&w);
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString text = words[i]->text.trimmed();
        const Extent e = extent_of(words[i]->box, scale, page_height, d, n);
        if (i + 1 == words.size()) {
            pieces.append({text, e.t0, e.t1});
            break;
        }
        const double next = extent_of(words[i + 1]->box, scale, page_height, d, n).t0;
        // A word ends where the next one begins when their boxes overlap, so no two pieces
        // cover each other (readers take that for a break in the line).
        double end = next > e.t0 ? std::min(e.t1, next) : e.t1;
        if (joined_without_space(text, words[i + 1]->text.trimmed())) {
            // Unspaced words are stretched up to the next one, so no gap reads as a space.
            pieces.append({text, e.t0, next > e.t0 ? next : e.t1});
        } else {
            // The word keeps at least its first half.
            end = std::max(std::min(end, next - kMinSpace * size), e.t0 + (e.t1 - e.t0) / 2);
            pieces.append({text, e.t0, end});
            pieces.append({QStringLiteral(" "), end, std::max(next, end)});
        }
    }
    return pieces;
}

// The way text at `angle` (counter-clockwise, a multiple of 90) runs on the page, y up.
Vec direction(int angle) {
    switch (((angle % 360) + 360) % 360) {
        case 90:
            return {0, 1};
        case 180:
            return {-1, 0};
        case 270:
            return {0, -1};
        default:
            return {1, 0};
    }
}

// The baseline's distance from the letters' bottom edge, kept within the lower half.
double descent_points(const OcrLine& line, double scale, double thickness) {
    return std::clamp(line.descent * scale, 0.0, thickness / 2);
}

}  // namespace

bool joined_without_space(const QString& before, const QString& after) {
    return is_cjk(last_char(before)) && is_cjk(first_char(after));
}

QByteArray ocr_text_layer_content(const OcrPage& page, double scale, double page_height) {
    QByteArray out = "3 Tr\n";
    for (const OcrLine& line : page.lines) {
        const Vec d = direction(line.angle);
        const Vec n{-d.y, d.x};
        const Extent box = extent_of(line.box, scale, page_height, d, n);
        const double baseline = box.s0 + descent_points(line, scale, box.s1 - box.s0);
        const double size = std::max(box.s1 - baseline, 0.5);
        const QList<Piece> pieces = pieces_of(line, scale, page_height, d, n, size);
        if (pieces.isEmpty()) continue;
        out += "BT\n/F1 " + num(size) + " Tf\n";
        for (const Piece& p : pieces) {
            int count = 0;
            const QByteArray hex = hex_codes(p.text, count);
            if (count == 0) continue;
            const double width = std::max(p.t1 - p.t0, 0.01 * size);
            const double stretch = 100.0 * width / (count * kGlyphWidth * size);
            // The origin: p.t0 along the text, on the baseline across it.
            const double x = p.t0 * d.x + baseline * n.x;
            const double y = p.t0 * d.y + baseline * n.y;
            out += num(stretch) + " Tz " + num(d.x) + ' ' + num(d.y) + ' ' + num(n.x) + ' ' +
                   num(n.y) + ' ' + num(x) + ' ' + num(y) + " Tm <" + hex + "> Tj\n";
        }
        out += "ET\n";
    }
    return out;
}

namespace {

QPDFObjectHandle flate_stream(QPDF& pdf, const QByteArray& data) {
    QPDFObjectHandle stream = pdf.newStream();
    set_flate_stream_data(stream, data.constData(), static_cast<std::size_t>(data.size()), 9);
    return stream;
}

// Every 2-byte code stands for the UTF-16 unit of the same value (surrogates excepted). A
// bfrange may only vary in its last byte, hence one range per first byte.
QByteArray to_unicode_cmap() {
    QByteArray ranges;
    int in_block = 0;
    QByteArray block;
    const auto flush = [&] {
        if (in_block == 0) return;
        ranges += QByteArray::number(in_block) + " beginbfrange\n" + block + "endbfrange\n";
        block.clear();
        in_block = 0;
    };
    for (int high = 0; high < 256; ++high) {
        if (high >= 0xD8 && high <= 0xDF) continue;
        const QByteArray h = QByteArray::number(high, 16).rightJustified(2, '0').toUpper();
        block += "<" + h + "00> <" + h + "FF> <" + h + "00>\n";
        if (++in_block == 100) flush();
    }
    flush();
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           ranges + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

QPDFObjectHandle glyphless_font(QPDF& pdf) {
    QPDFObjectHandle file = flate_stream(pdf, glyphless_font_bytes());
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 500 1000]"
        " /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    // Every code is drawn with glyph 1, the font's one empty glyph.
    QByteArray gid_map(65536 * 2, '\0');
    for (qsizetype i = 1; i < gid_map.size(); i += 2) gid_map[i] = 1;
    QPDFObjectHandle cid_font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>"));
    cid_font.replaceKey("/FontDescriptor", descriptor);
    cid_font.replaceKey("/CIDToGIDMap", flate_stream(pdf, gid_map));
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid_font}));
    font.replaceKey("/ToUnicode", flate_stream(pdf, to_unicode_cmap()));
    return font;
}

}  // namespace

void write_ocr_text_layer(const OcrPage& page, double dpi, const QString& path) {
    const double scale = 72.0 / (dpi > 0 ? dpi : 72.0);
    const double width = std::max(page.size.width() * scale, 1.0);
    const double height = std::max(page.size.height() * scale, 1.0);
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle page_dict = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + num(width).toStdString() +
                                    ' ' + num(height).toStdString() + "] >>"));
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", glyphless_font(pdf));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        page_dict.replaceKey("/Resources", resources);
        page_dict.replaceKey("/Contents",
                             flate_stream(pdf, ocr_text_layer_content(page, scale, height)));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page_dict), false);
        write_qpdf_file(pdf, path, [](QPDFWriter& writer) { writer.setDeterministicID(true); });
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法写入文本层 %1：%2")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    }
}

}  // namespace lx
