#include "formats/pdf_writer_cid.h"

#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "common/errors.h"
#include "common/output_folder.h"
#include "common/text.h"
#include "common/write_file_bytes.h"

namespace lx {

namespace {

// Geometry in points, origin at the bottom-left corner as in PDF.
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kPageWidth = 210 * kPtPerMm;
constexpr double kPageHeight = 297 * kPtPerMm;
constexpr double kMargin = 18 * kPtPerMm;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr double kLineHeight = 6 * kPtPerMm;
constexpr double kFirstBaseline = kPageHeight - kMargin;
constexpr double kFontSize = 12;

QPDFObjectHandle declare_stsong_light(QPDF& pdf) {
    std::string widths = "[1 [";
    for (int w : kStSongAsciiWidths) widths += std::to_string(w) + ' ';
    widths += "]]";
    auto descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880]"
        " /ItalicAngle 0 /Ascent 752 /Descent -271 /CapHeight 737 /StemV 58 >>"));
    auto cid_font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >>"
        " /DW 1000 /W " +
        widths + " >>"));
    cid_font.replaceKey("/FontDescriptor", descriptor);
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid_font}));
    return font;
}

QPDFObjectHandle declare_helvetica(QPDF& pdf) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
}

// The qpdf document being built, one page at a time, with the drawing operations the layout
// needs. Nothing touches the disk before save().
class CidDocument {
public:
    explicit CidDocument(CidFont wanted) {
        pdf_.emptyPDF();
        // The one place the font is decided: a failed CJK declaration falls back to Helvetica
        // and does not fail the writer.
        QPDFObjectHandle font;
        font_ = wanted;
        if (wanted == CidFont::StSongLight) {
            try {
                font = declare_stsong_light(pdf_);
            } catch (const std::exception&) {
                font_ = CidFont::Helvetica;
            }
        }
        if (font_ == CidFont::Helvetica) font = declare_helvetica(pdf_);
        resources_ = pdf_.makeIndirectObject(QPDFObjectHandle::parse("<< >>"));
        resources_.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F1", font}}));
    }

    CidFont font() const { return font_; }

    void set_font(double size) { font_size_ = size; }

    void draw_string(double x, double y, QStringView s) {
        std::string& c = content_;
        c += "BT /F1 " + number(font_size_) + " Tf " + number(x) + ' ' + number(y) + " Td <";
        if (font_ == CidFont::StSongLight) {
            for (QChar ch : s) c += hex(ch.unicode(), 4);
        } else {
            for (QChar ch : s) c += hex(ch.unicode() & 0xFF, 2);
        }
        c += "> Tj ET\n";
        page_has_text_ = true;
    }

    void show_page() {
        auto page = pdf_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page >>"));
        page.replaceKey("/MediaBox",
                        QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                    QPDFObjectHandle::newInteger(0),
                                                    QPDFObjectHandle::newReal(kPageWidth, 2),
                                                    QPDFObjectHandle::newReal(kPageHeight, 2)}));
        page.replaceKey("/Resources", resources_);
        page.replaceKey("/Contents", pdf_.newStream(content_));
        QPDFPageDocumentHelper(pdf_).addPage(QPDFPageObjectHelper(page), false);
        content_.clear();
        page_has_text_ = false;
        ++pages_;
    }

    // The page begun by the eager page break after the last line stays out of the file,
    // unless the document would otherwise have no page at all.
    void finish() {
        if (page_has_text_ || pages_ == 0) show_page();
    }

    std::shared_ptr<Buffer> save_to_memory() {
        QPDFWriter writer(pdf_);
        writer.setOutputMemory();
        writer.write();
        return writer.getBufferSharedPointer();
    }

private:
    static std::string number(double v) { return QByteArray::number(v, 'f', 3).toStdString(); }
    static std::string hex(unsigned v, int digits) {
        return QByteArray::number(v, 16).toUpper().rightJustified(digits, '0').toStdString();
    }

    QPDF pdf_;
    QPDFObjectHandle resources_;
    CidFont font_ = CidFont::StSongLight;
    double font_size_ = kFontSize;
    std::string content_;
    bool page_has_text_ = false;
    int pages_ = 0;
};

// The layout: one baseline after another from the top margin down, eager page breaks.
class CidLayout {
public:
    explicit CidLayout(CidDocument& doc) : doc_(doc) { doc_.set_font(kFontSize); }

    void write_text(const QString& text) {
        for (const QString& line : split_lines(text)) {
            if (is_blank(line)) {
                advance();
            } else {
                draw_wrapped_line(drawable_text(line, doc_.font()));
            }
        }
    }

    void new_page() {
        doc_.show_page();
        doc_.set_font(kFontSize);
        y_ = kFirstBaseline;
    }

    // Draws one line, breaking it wherever the text width is reached; the rest of a broken
    // line is not trimmed, so a continuation may start with a space.
    // The line is walked by position, so a line of any length costs one pass.
    void draw_wrapped_line(const QString& line) {
        if (y_ < kMargin) new_page();
        for (QStringView s(line); !s.isEmpty();) {
            qsizetype best = longest_fitting_prefix(s, doc_.font(), kFontSize, kTextWidth);
            if (best == 0) best = 1;  // a character wider than the line still gets drawn
            doc_.draw_string(kMargin, y_, s.first(best));
            advance();
            s = s.sliced(best);
        }
    }

private:
    void advance() {
        y_ -= kLineHeight;
        if (y_ < kMargin) new_page();
    }

    CidDocument& doc_;
    double y_ = kFirstBaseline;
};

}  // namespace

void write_pdf_cid(const QString& path, const QString& text, CidFont font) {
    make_parent_folder(path);
    CidDocument doc(font);
    CidLayout layout(doc);
    layout.write_text(text);
    doc.finish();
    const std::shared_ptr<Buffer> bytes = doc.save_to_memory();
    write_file_bytes(path,
                     QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->getBuffer()),
                                             static_cast<qsizetype>(bytes->getSize())));
}

}  // namespace lx
