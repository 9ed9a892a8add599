#include "formats/pdf/pdf_writer_cid.h"

#include <QByteArray>
#include <cmath>
#include <memory>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "common/errors.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "formats/pdf/pdf_text_page.h"
#include "formats/pdf/qpdf_flate.h"

namespace lx {

namespace {

// The page both text writers share, with y measured up from the bottom edge as in PDF.
constexpr double kPageWidth = text_page::kWidth;
constexpr double kPageHeight = text_page::kHeight;
constexpr double kMargin = text_page::kMargin;
constexpr double kTextWidth = text_page::kTextWidth;
constexpr double kLineHeight = text_page::kLeading;
constexpr double kFirstBaseline = kPageHeight - text_page::kFirstBaseline;
constexpr double kLowestBaseline = kPageHeight - text_page::kLastBaseline;
constexpr double kFontSize = text_page::kFontSize;

// Where a character drawn at x ends, in points, tab stops included.
double cid_advance(char32_t c, double x, CidFont font) {
    constexpr double kStop = kTabStopUnits / 1000.0 * kFontSize;
    if (c == u'\t') return (std::floor(x / kStop + 1e-9) + 1) * kStop;
    const QChar ch{char16_t(c)};
    return x + string_width(QStringView(&ch, 1), font, kFontSize);
}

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

// qpdf's output handed on to a file as it is made.
class SinkPipeline : public Pipeline {
public:
    explicit SinkPipeline(const PieceSink& sink) : Pipeline("file", nullptr), sink_(sink) {}
    void write(unsigned char const* data, size_t len) override {
        sink_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
    }
    void finish() override {}

private:
    const PieceSink& sink_;
};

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

    // Draws s (already drawable) from x on the baseline y. A tab is no glyph: the text after it
    // starts at the next tab stop, counted from x.
    void draw_string(double x, double y, QStringView s) {
        std::string& c = content_;
        c += "BT /F1 " + number(font_size_) + " Tf " + number(x) + ' ' + number(y) + " Td";
        double drawn_at = 0;  // where the last Td put the text position, relative to x
        qsizetype start = 0;
        while (start < s.size()) {
            qsizetype end = s.indexOf(u'\t', start);
            if (end < 0) end = s.size();
            if (end > start) {
                const double at = string_width(s.first(start), font_, font_size_);
                if (at != drawn_at) c += ' ' + number(at - drawn_at) + " 0 Td";
                drawn_at = at;
                c += " <";
                for (QChar ch : s.sliced(start, end - start)) {
                    c += font_ == CidFont::StSongLight ? hex(ch.unicode(), 4)
                                                       : hex(ch.unicode() & 0xFF, 2);
                }
                c += "> Tj";
            }
            start = end + 1;
        }
        c += " ET\n";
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
        // Compressed at once, so that a long document holds its pages at a fraction of their
        // size.
        QPDFObjectHandle contents = pdf_.newStream();
        set_flate_stream_data(contents, content_.data(), content_.size());
        page.replaceKey("/Contents", contents);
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

    // Writes the file piece by piece; the page contents stay as they were compressed.
    void save(const QString& path) {
        write_file_pieces(path, [&](const PieceSink& write) {
            SinkPipeline sink(write);
            QPDFWriter writer(pdf_);
            writer.setOutputPipeline(&sink);
            writer.setDecodeLevel(qpdf_dl_none);
            writer.write();
        });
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

    // Line by line without copying the text: a long document is held once.
    void write_text(const QString& text) {
        qsizetype pos = 0;
        QStringView line;
        while (next_line(text, &pos, &line)) {
            if (is_blank(line)) {
                advance();
            } else {
                draw_wrapped_line(line);
            }
        }
    }

    void new_page() {
        doc_.show_page();
        doc_.set_font(kFontSize);
        y_ = kFirstBaseline;
    }

    // Draws one line, broken by the Chinese rules where the text width is reached (see
    // next_line_break); the rest of a line broken inside a word is not trimmed.
    // The line is made drawable and walked a window at a time, so a line of any length costs
    // one pass and is never copied whole. A piece that might go on in the next window waits
    // for it, so the breaks fall where they would in the whole line.
    void draw_wrapped_line(QStringView line) {
        constexpr qsizetype kWindow = qsizetype(1) << 16;
        const CidFont font = doc_.font();
        const auto measure = [font](char32_t c, double x) { return cid_advance(c, x, font); };
        if (y_ < kLowestBaseline) new_page();
        QString pending;
        qsizetype pos = 0;
        bool drew = false;
        while (pos < line.size() || !pending.isEmpty()) {
            if (pos < line.size()) {
                qsizetype take = std::min(kWindow, line.size() - pos);
                // A surrogate pair stays in one window: it becomes one '?'.
                if (pos + take < line.size() && line[pos + take - 1].isHighSurrogate()) ++take;
                pending += drawable_text(line.sliced(pos, take), font);
                pos += take;
            }
            const bool line_end = pos >= line.size();
            const QStringView s(pending);
            qsizetype at = 0;
            while (at < s.size()) {
                const qsizetype end = next_line_break(s, at, measure, kTextWidth);
                if (end == s.size() && !line_end) break;
                doc_.draw_string(kMargin, y_, s.sliced(at, end - at));
                advance();
                drew = true;
                at = end;
            }
            pending = s.sliced(at).toString();
        }
        if (!drew) advance();  // a line of controls only takes its place like a blank one
    }

private:
    void advance() {
        y_ -= kLineHeight;
        if (y_ < kLowestBaseline) new_page();
    }

    CidDocument& doc_;
    double y_ = kFirstBaseline;
};

}  // namespace

void write_pdf_cid(const QString& path, const QString& text, CidFont font) {
    CidDocument doc(font);
    CidLayout layout(doc);
    layout.write_text(text);
    doc.finish();
    doc.save(path);
}

}  // namespace lx
