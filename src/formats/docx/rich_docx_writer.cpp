// write_docx_document: a RichDocument laid out as WordprocessingML on the default template —
// formatted runs, headings, tables, inline pictures, the running header and footer and the
// page setup — written straight to the path given.
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>

#include "common/write_file_bytes.h"
#include "formats/docx/default_style.h"
#include "formats/docx/default_template.h"
#include "formats/docx/docx.h"
#include "formats/docx/docx_document.h"
#include "formats/docx/zip_writer.h"
#include "formats/images/image_headers.h"

namespace lx {

namespace {

const QString kNoText = QStringLiteral("（未提取到文字）");

// The body's size in the default style, and the headings' in the template.
constexpr double kTemplateBodySizePt = 11;
constexpr double kHeadingSizePt[] = {22, 16, 16};

constexpr char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                "\r\n";
constexpr char kMainNamespaces[] =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")";
constexpr char kRelationshipBase[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray number(long long v) {
    return QByteArray::number(v);
}

// Lengths as the format stores them, a value that is no number taken as 0 and every length kept
// within Word's largest page (22 inches), so that odd input never gives an invalid attribute.
constexpr double kLargestPt = 22 * 72;

double bounded(double pt) {
    return std::isfinite(pt) ? std::clamp(pt, -kLargestPt, kLargestPt) : 0;
}

long long twips(double pt) {
    return std::llround(bounded(pt) * 20);
}

long long emu(double pt) {
    return std::llround(bounded(pt) * 12700);
}

void append_escaped(QByteArray& out, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

struct Relationship {
    QByteArray id;
    QByteArray type;  // after kRelationshipBase
    QString target;
};

struct PageGeometry {
    PageSetup setup;
    double text_width_pt() const {
        return std::max(36.0, setup.width_pt - setup.margin_left_pt - setup.margin_right_pt);
    }
    double text_height_pt() const {
        return std::max(36.0, setup.height_pt - setup.margin_top_pt - setup.margin_bottom_pt);
    }
};

QByteArray section_xml(const PageGeometry& page, const QByteArray& header_id,
                       const QByteArray& footer_id, const ColumnSection& columns = {},
                       bool continuous = false);

// The columns a section may have: at most four, the gap within a fifth of the text width.
ColumnSection sane(ColumnSection c, const PageGeometry& page) {
    c.count = std::clamp(c.count, 1, 4);
    if (!(c.space_pt >= 0 && c.space_pt <= page.text_width_pt() / 5)) c.space_pt = 0;
    if (c.count == 1) c.space_pt = 0;
    return c;
}

// Builds the parts while walking the document; relationships and media are numbered in the
// order they are met.
class RichWriter {
public:
    RichWriter(const PageGeometry& page, double body_size) : page_(page), body_size_(body_size) {}

    // The body's blocks and, last, the properties of its final section.
    QByteArray body_xml(const QList<DocumentBlock>& blocks, const QByteArray& header_id,
                        const QByteArray& footer_id) {
        // The sections: a change of columns starts one where there is text before it and
        // after it; one with nothing before it sets the first section's columns.
        struct Section {
            ColumnSection columns;
            qsizetype last = -1;  // its last block
        };
        QList<Section> sections{Section{}};
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (const auto* c = std::get_if<ColumnSection>(&blocks[i])) {
                const ColumnSection next = sane(*c, page_);
                if (next == sections.last().columns) continue;
                if (sections.last().last < 0) {
                    sections.last().columns = next;
                    // Changed back before any text: the section before goes on.
                    if (sections.size() > 1 && next == sections[sections.size() - 2].columns)
                        sections.removeLast();
                } else {
                    sections.append({next, -1});
                }
            } else {
                sections.last().last = i;
            }
        }
        if (sections.size() > 1 && sections.last().last < 0) sections.removeLast();
        // Columns at the end close with a break back to one column, so that Word and
        // LibreOffice balance them as the source does rather than fill the left one first.
        if (sections.last().columns.count > 1 && sections.last().last >= 0)
            sections.append({ColumnSection{}, -1});
        QHash<qsizetype, QByteArray> ends;  // a section's properties after its last block
        for (qsizetype s = 0; s + 1 < sections.size(); ++s) {
            ends.insert(sections[s].last,
                        section_xml(page_, header_id, footer_id, sections[s].columns, s > 0));
        }

        QByteArray out;
        bool last_was_table = false;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const DocumentBlock& block = blocks[i];
            const QByteArray end = ends.value(i);
            if (const auto* p = std::get_if<RichParagraph>(&block)) {
                paragraph(out, *p, body_size_, end);
                last_was_table = false;
            } else if (const auto* t = std::get_if<RichTable>(&block)) {
                // Two tables in a row would join into one.
                if (!flush_floating(out) && last_was_table) out += "<w:p/>";
                table(out, *t);
                last_was_table = true;
                if (!end.isEmpty()) {
                    out += "<w:p><w:pPr>" + end + "</w:pPr></w:p>";
                    last_was_table = false;
                }
            } else if (const auto* pic = std::get_if<Picture>(&block)) {
                if (!pic->float_x_pt) {
                    flush_floating(out);
                    picture(out, *pic, end);
                    last_was_table = false;
                } else {
                    // It waits for the paragraph after it, unless it ends a section.
                    picture(out, *pic);
                    if (!end.isEmpty()) {
                        if (!flush_floating(out, end))
                            out += "<w:p><w:pPr>" + end + "</w:pPr></w:p>";
                        last_was_table = false;
                    }
                }
            }
        }
        if (flush_floating(out)) last_was_table = false;
        // Word ends a body (and the text after a table) with a paragraph; a body with nothing
        // to show (no blocks, or only pictures no reader could show) says so.
        if (last_was_table || out.isEmpty()) {
            if (out.isEmpty()) {
                out += "<w:p><w:r><w:t>";
                append_escaped(out, kNoText);
                out += "</w:t></w:r></w:p>";
            } else {
                out += "<w:p/>";
            }
        }
        out +=
            section_xml(page_, header_id, footer_id, sections.last().columns, sections.size() > 1);
        return out;
    }

    QByteArray paragraphs_xml(const QList<RichParagraph>& paragraphs) {
        QByteArray out;
        for (const RichParagraph& p : paragraphs) paragraph(out, p, body_size_);
        if (paragraphs.isEmpty()) out += "<w:p/>";
        return out;
    }

    QByteArray add_relationship(const QByteArray& type, const QString& target) {
        const QByteArray id = "rIdx" + number(rels_.size() + 1);
        rels_.append({id, type, target});
        return id;
    }

    const QList<Relationship>& relationships() const { return rels_; }
    const std::vector<docx::ZipEntry>& media() const { return media_; }
    bool has_jpeg() const { return has_jpeg_; }
    bool has_png() const { return has_png_; }

private:
    // `section`: the properties of the section it ends, if it ends one.
    void paragraph(QByteArray& out, const RichParagraph& p, double body_size,
                   const QByteArray& section = {}) {
        const int level = std::clamp(p.heading_level, 0, 3);
        const double style_size = level > 0 ? kHeadingSizePt[level - 1] : body_size;
        // A heading in the source's look: its runs' sizes and weight, the style's outline level.
        const bool own_look = level > 0 && p.source_look;
        double own_size = style_size;
        if (own_look) {
            own_size = 0;
            for (const TextRun& r : p.runs) {
                if (!r.text.trimmed().isEmpty())
                    own_size =
                        std::max(own_size, r.style.size_pt > 0 ? r.style.size_pt : body_size);
            }
            if (own_size <= 0) own_size = body_size;
        }
        out += "<w:p>";
        QByteArray ppr;
        if (level > 0) ppr += "<w:pStyle w:val=\"Heading" + number(level) + "\"/>";
        QByteArray spacing;
        if (p.space_before_pt > 0)
            spacing += " w:before=\"" + number(twips(p.space_before_pt)) + "\"";
        if (p.space_after_pt > 0) spacing += " w:after=\"" + number(twips(p.space_after_pt)) + "\"";
        spacing += line_rule(p, level, own_size);
        if (!spacing.isEmpty()) ppr += "<w:spacing" + spacing + "/>";
        const long long indent = twips(p.first_line_indent_pt);
        if (indent > 0) ppr += "<w:ind w:firstLine=\"" + number(indent) + "\"/>";
        if (indent < 0) {
            ppr +=
                "<w:ind w:left=\"" + number(-indent) + "\" w:hanging=\"" + number(-indent) + "\"/>";
        }
        switch (p.align) {
            case ParagraphAlign::Center:
                ppr += "<w:jc w:val=\"center\"/>";
                break;
            case ParagraphAlign::Right:
                ppr += "<w:jc w:val=\"right\"/>";
                break;
            case ParagraphAlign::Justify:
                ppr += "<w:jc w:val=\"both\"/>";
                break;
            case ParagraphAlign::Left:
                break;
        }
        ppr += section;
        if (!ppr.isEmpty()) out += "<w:pPr>" + ppr + "</w:pPr>";
        out += floating_;
        floating_.clear();
        for (const TextRun& r : p.runs) {
            if (!own_look) {
                run(out, r, own_size);
                continue;
            }
            TextRun sized = r;
            if (sized.style.size_pt <= 0) sized.style.size_pt = body_size;
            run(out, sized, style_size, true);
        }
        out += "</w:p>";
    }

    // The lines as far apart as the source shows them. Where every run is at most the
    // paragraph's size and the pitch leaves room for a line of it (1.2 em), exactly that
    // pitch: a substitute font with taller lines (LibreOffice's for 微软雅黑, 1.45 em) then
    // takes no more room than the source's font did. Otherwise the pitch is the least line
    // height, so that a larger run is never cut. A pitch far from the text's size is a
    // misreading; a heading without one is single-spaced, not at the template's 2.4 lines.
    static QByteArray line_rule(const RichParagraph& p, int level, double size) {
        const double pitch = p.line_pitch_pt;
        if (pitch >= size * 0.8 && pitch <= size * 5) {
            bool larger_run = false;
            for (const TextRun& r : p.runs) larger_run |= r.style.size_pt > size + 0.25;
            const bool exact = !larger_run && pitch >= size * 1.2;
            return " w:line=\"" + number(twips(pitch)) + "\" w:lineRule=\"" +
                   (exact ? "exact" : "atLeast") + "\"";
        }
        if (level > 0) return " w:line=\"240\" w:lineRule=\"auto\"";
        return {};
    }

    // The fonts Word and LibreOffice know for each look: Latin text, East Asian text (a
    // Default look leaves the template's 微软雅黑).
    struct FontNames {
        const char* latin;
        const char* east_asian;
    };
    static FontNames font_names(FontFamily f) {
        switch (f) {
            case FontFamily::Serif:
                return {"Times New Roman", "宋体"};
            case FontFamily::Sans:
                return {"Arial", "黑体"};
            case FontFamily::Mono:
                return {"Courier New", "宋体"};
            case FontFamily::Kai:
                return {"楷体", "楷体"};
            case FontFamily::FangSong:
                return {"仿宋", "仿宋"};
            case FontFamily::Default:
                break;
        }
        return {nullptr, nullptr};
    }

    // `not_bold`: a run that is not bold says so, over a bold style.
    static QByteArray run_properties(const RunStyle& s, double paragraph_size, bool not_bold) {
        QByteArray rpr;
        const char* latin = font_names(s.latin_family).latin;
        const char* east = font_names(s.east_asian_family).east_asian;
        if (latin || east) {
            rpr += "<w:rFonts";
            if (latin) rpr += QByteArray(" w:ascii=\"") + latin + "\" w:hAnsi=\"" + latin + "\"";
            if (east) rpr += QByteArray(" w:eastAsia=\"") + east + "\"";
            rpr += "/>";
        }
        if (s.bold) rpr += "<w:b/><w:bCs/>";
        if (!s.bold && not_bold) rpr += "<w:b w:val=\"0\"/><w:bCs w:val=\"0\"/>";
        if (s.italic) rpr += "<w:i/><w:iCs/>";
        if (s.rgb && *s.rgb != 0) {
            rpr += "<w:color w:val=\"" +
                   QByteArray::number(*s.rgb & 0xFFFFFF, 16).rightJustified(6, '0').toUpper() +
                   "\"/>";
        }
        // Half points; a size within a quarter point of the paragraph's is the paragraph's.
        if (s.size_pt > 0 && std::isfinite(s.size_pt) &&
            std::abs(s.size_pt - paragraph_size) >= 0.25) {
            const QByteArray half = number(std::llround(std::clamp(s.size_pt, 1.0, 1638.0) * 2));
            rpr += "<w:sz w:val=\"" + half + "\"/><w:szCs w:val=\"" + half + "\"/>";
        }
        if (s.underline) rpr += "<w:u w:val=\"single\"/>";
        return rpr;
    }

    static void run_text(QByteArray& out, const QString& text) {
        const QString safe = docx::xml_safe_text(text);
        qsizetype start = 0;
        auto flush = [&](qsizetype end) {
            if (end > start) {
                out += "<w:t xml:space=\"preserve\">";
                append_escaped(out, QStringView(safe).sliced(start, end - start));
                out += "</w:t>";
            }
        };
        for (qsizetype i = 0; i < safe.size(); ++i) {
            const QChar c = safe[i];
            if (c == u'\t' || c == u'\n' || c == u'\r') {
                flush(i);
                if (c == u'\t') out += "<w:tab/>";
                if (c == u'\n') out += "<w:br/>";
                start = i + 1;
            }
        }
        flush(safe.size());
    }

    static void run(QByteArray& out, const TextRun& r, double paragraph_size,
                    bool not_bold = false) {
        if (r.field == RunField::ColumnBreak) {
            out += "<w:r><w:br w:type=\"column\"/></w:r>";
            return;
        }
        if (r.text.isEmpty() && r.field == RunField::None) return;
        const QByteArray rpr = run_properties(r.style, paragraph_size, not_bold);
        QByteArray inner = "<w:r>";
        if (!rpr.isEmpty()) inner += "<w:rPr>" + rpr + "</w:rPr>";
        run_text(inner, r.text);
        inner += "</w:r>";
        if (r.field == RunField::None) {
            out += inner;
            return;
        }
        // The run's text is what the field shows until Word updates it.
        out += r.field == RunField::Page ? "<w:fldSimple w:instr=\" PAGE \">"
                                         : "<w:fldSimple w:instr=\" NUMPAGES \">";
        out += inner;
        out += "</w:fldSimple>";
    }

    void table(QByteArray& out, const RichTable& t) {
        // The grid: as many columns as the widest row spans, the widths given or equal shares
        // of the text width, scaled down to fit it.
        int columns = 0;
        for (const TableRow& row : t.rows) {
            int span = 0;
            for (const TableCell& c : row.cells) span += std::max(1, c.col_span);
            columns = std::max(columns, span);
        }
        columns = std::max<int>({columns, int(t.column_widths_pt.size()), 1});
        QList<double> widths = t.column_widths_pt;
        const double text_width = page_.text_width_pt();
        double given = 0;
        for (double w : widths) given += std::isfinite(w) ? std::clamp(w, 0.0, kLargestPt) : 0;
        while (widths.size() < columns) {
            widths.append(given > 0 ? given / std::max<qsizetype>(1, t.column_widths_pt.size())
                                    : text_width / columns);
        }
        double total = 0;
        for (double& w : widths) {
            w = std::isfinite(w) ? std::clamp(w, 6.0, kLargestPt) : text_width / columns;
            total += w;
        }
        if (total > text_width) {
            for (double& w : widths) w *= text_width / total;
        }

        out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>";
        if (t.ruled) {
            out += "<w:tblBorders>";
            for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
                out += "<w:";
                out += side;
                out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
            }
            out += "</w:tblBorders>";
        }
        out += "<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
        for (double w : widths) out += "<w:gridCol w:w=\"" + number(twips(w)) + "\"/>";
        out += "</w:tblGrid>";

        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            const TableRow& row = t.rows[r];
            out += "<w:tr>";
            // At least as tall as the source's row; more text makes it taller.
            const double height = r < t.row_heights_pt.size() ? t.row_heights_pt[r] : 0;
            if (height >= 2 && std::isfinite(height)) {
                out += "<w:trPr><w:trHeight w:val=\"" + number(twips(height)) +
                       "\" w:hRule=\"atLeast\"/></w:trPr>";
            }
            int col = 0;
            for (const TableCell& c : row.cells) {
                const int span = std::clamp(c.col_span, 1, columns - col > 0 ? columns - col : 1);
                cell(out, c, span, widths, col);
                col += span;
            }
            // A short row is filled with empty cells, so that every row covers the grid.
            for (; col < columns; ++col) cell(out, TableCell{}, 1, widths, col);
            out += "</w:tr>";
        }
        if (t.rows.isEmpty()) {
            out += "<w:tr>";
            for (int col = 0; col < columns; ++col) cell(out, TableCell{}, 1, widths, col);
            out += "</w:tr>";
        }
        out += "</w:tbl>";
    }

    void cell(QByteArray& out, const TableCell& c, int span, const QList<double>& widths, int col) {
        // The sum of the grid columns as written, so that the cell fits its grid exactly.
        long long width = 0;
        for (int i = col; i < col + span && i < widths.size(); ++i) width += twips(widths[i]);
        out += "<w:tc><w:tcPr><w:tcW w:w=\"" + number(width) + "\" w:type=\"dxa\"/>";
        if (span > 1) out += "<w:gridSpan w:val=\"" + number(span) + "\"/>";
        if (c.vmerge == VMerge::Restart) out += "<w:vMerge w:val=\"restart\"/>";
        if (c.vmerge == VMerge::Continue) out += "<w:vMerge/>";
        if (c.v_centre) out += "<w:vAlign w:val=\"center\"/>";
        out += "</w:tcPr>";
        // Every cell holds at least one paragraph; a merged-on cell has no text of its own.
        if (c.vmerge == VMerge::Continue || c.paragraphs.isEmpty()) {
            out += "<w:p/>";
        } else {
            for (const RichParagraph& p : c.paragraphs) paragraph(out, p, body_size_);
        }
        out += "</w:tc>";
    }

    void picture(QByteArray& out, const Picture& pic, const QByteArray& section = {}) {
        // The bytes decide the part's type; what is neither JPEG nor PNG no reader could show.
        bool jpeg = false;
        if (pic.bytes.startsWith("\xFF\xD8\xFF")) {
            jpeg = true;
        } else if (!pic.bytes.startsWith("\x89PNG\r\n\x1A\n")) {
            // Nothing to show; the section it ended still ends here.
            if (!section.isEmpty()) out += "<w:p><w:pPr>" + section + "</w:pPr></w:p>";
            return;
        }
        // The displayed size, or the pixels at the file's resolution (else 96 dpi) when the
        // reader gave none.
        double w = pic.width_pt;
        double h = pic.height_pt;
        if (!(w > 0 && h > 0 && w <= kLargestPt * 10 && h <= kLargestPt * 10)) {
            int px = 0, py = 0;
            double dpi = 0;
            if (jpeg) {
                if (const auto j = read_jpeg_headers(pic.bytes)) {
                    px = j->width, py = j->height, dpi = j->x_dpi;
                }
            } else if (const auto p = read_png_headers(pic.bytes)) {
                px = p->width, py = p->height, dpi = p->x_dpi;
            } else if (pic.bytes.size() >= 24) {
                // One the headers refuse (alpha, interlace): the size from its IHDR chunk.
                auto be32 = [&](int at) {
                    const auto* b = reinterpret_cast<const unsigned char*>(pic.bytes.constData());
                    return (quint32(b[at]) << 24) | (quint32(b[at + 1]) << 16) |
                           (quint32(b[at + 2]) << 8) | quint32(b[at + 3]);
                };
                if (be32(16) < 100000 && be32(20) < 100000) px = int(be32(16)), py = int(be32(20));
            }
            // The file's own resolution where it gives a plausible one.
            const double pt_per_px = dpi >= 50 && dpi <= 2400 ? 72 / dpi : 0.75;
            w = px > 0 ? px * pt_per_px : 144;
            h = py > 0 ? py * pt_per_px : 144;
        }
        // Never wider than the text nor taller than the page's text, the aspect kept.
        const double scale = std::min({1.0, page_.text_width_pt() / w, page_.text_height_pt() / h});
        w *= scale;
        h *= scale;

        (jpeg ? has_jpeg_ : has_png_) = true;
        const int n = int(media_.size()) + 1;
        const QString name = QStringLiteral("image%1.%2").arg(n).arg(jpeg ? "jpeg" : "png");
        media_.push_back({QStringLiteral("word/media/") + name, pic.bytes});
        const QByteArray rid = add_relationship("image", QStringLiteral("media/") + name);
        const QByteArray cx = number(std::max(1LL, emu(w)));
        const QByteArray cy = number(std::max(1LL, emu(h)));
        const QByteArray id = number(n);

        QByteArray graphic;
        graphic += "<wp:docPr id=\"" + id + "\" name=\"图片 " + id + "\"/>";
        graphic +=
            "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/>"
            "</wp:cNvGraphicFramePr>";
        graphic +=
            "<a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>";
        graphic += "<pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"" + name.toUtf8() +
                   "\"/><pic:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></pic:cNvPicPr>"
                   "</pic:nvPicPr>";
        graphic += "<pic:blipFill><a:blip r:embed=\"" + rid +
                   "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
        graphic += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
                   "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
        graphic += "</pic:pic></a:graphicData></a:graphic>";

        if (pic.float_x_pt) {
            // Anchored to the paragraph that follows, where the page shows it, the text round
            // it; within the page.
            const double x =
                std::clamp(*pic.float_x_pt, 0.0, std::max(0.0, page_.setup.width_pt - w));
            floating_ +=
                "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" "
                "distR=\"114300\" simplePos=\"0\" relativeHeight=\"" +
                number(251658240LL + n) +
                "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
                "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
                "<wp:positionH relativeFrom=\"page\"><wp:posOffset>" +
                number(emu(x)) +
                "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\">"
                "<wp:posOffset>0</wp:posOffset></wp:positionV>";
            floating_ += "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
            floating_ += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
            floating_ += "<wp:wrapSquare wrapText=\"bothSides\"/>";
            floating_ += graphic + "</wp:anchor></w:drawing></w:r>";
            return;
        }
        out += "<w:p>";
        QByteArray ppr;
        if (pic.align == ParagraphAlign::Center) ppr += "<w:jc w:val=\"center\"/>";
        if (pic.align == ParagraphAlign::Right) ppr += "<w:jc w:val=\"right\"/>";
        ppr += section;
        if (!ppr.isEmpty()) out += "<w:pPr>" + ppr + "</w:pPr>";
        out += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
        out += "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
        out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
        out += graphic + "</wp:inline></w:drawing></w:r></w:p>";
    }

    // Floating pictures with no paragraph after them to hold them get one of their own
    // (`section`: the properties of the section it ends).
    // Whether there were any.
    bool flush_floating(QByteArray& out, const QByteArray& section = {}) {
        if (floating_.isEmpty()) return false;
        out += "<w:p>";
        if (!section.isEmpty()) out += "<w:pPr>" + section + "</w:pPr>";
        out += floating_ + "</w:p>";
        floating_.clear();
        return true;
    }

    QByteArray floating_;  // anchored pictures waiting for the next paragraph

    PageGeometry page_;
    double body_size_;
    QList<Relationship> rels_;
    std::vector<docx::ZipEntry> media_;
    bool has_jpeg_ = false;
    bool has_png_ = false;
};

// A section's properties: every section has the page, its header and footer; one after the
// first goes on on the same page.
QByteArray section_xml(const PageGeometry& page, const QByteArray& header_id,
                       const QByteArray& footer_id, const ColumnSection& columns, bool continuous) {
    const PageSetup& s = page.setup;
    QByteArray out = "<w:sectPr>";
    if (!header_id.isEmpty()) {
        out += "<w:headerReference w:type=\"default\" r:id=\"" + header_id + "\"/>";
    }
    if (!footer_id.isEmpty()) {
        out += "<w:footerReference w:type=\"default\" r:id=\"" + footer_id + "\"/>";
    }
    if (continuous) out += "<w:type w:val=\"continuous\"/>";
    out += "<w:pgSz w:w=\"" + number(twips(s.width_pt)) + "\" w:h=\"" + number(twips(s.height_pt)) +
           "\"";
    if (s.width_pt > s.height_pt) out += " w:orient=\"landscape\"";
    out += "/>";
    // The header and footer stand half way into their margins, at most where Word puts them.
    const long long top = twips(s.margin_top_pt);
    const long long bottom = twips(s.margin_bottom_pt);
    out += "<w:pgMar w:top=\"" + number(top) + "\" w:right=\"" + number(twips(s.margin_right_pt)) +
           "\" w:bottom=\"" + number(bottom) + "\" w:left=\"" + number(twips(s.margin_left_pt)) +
           "\" w:header=\"" + number(std::min(851LL, top / 2)) + "\" w:footer=\"" +
           number(std::min(992LL, bottom / 2)) + "\" w:gutter=\"0\"/>";
    // No line grid: the lines keep the height of their font.
    const long long space = columns.space_pt > 0 ? twips(columns.space_pt) : 425;
    out += "<w:cols";
    if (columns.count > 1) out += " w:num=\"" + number(columns.count) + "\"";
    out += " w:space=\"" + number(space) + "\"/></w:sectPr>";
    return out;
}

PageSetup sane(PageSetup s) {
    const PageSetup a4;
    if (!(s.width_pt >= 72 && s.width_pt <= 14400)) s.width_pt = a4.width_pt;
    if (!(s.height_pt >= 72 && s.height_pt <= 14400)) s.height_pt = a4.height_pt;
    for (double* m : {&s.margin_top_pt, &s.margin_bottom_pt}) {
        if (!(*m >= 0 && *m <= s.height_pt / 3)) *m = 36;
    }
    for (double* m : {&s.margin_left_pt, &s.margin_right_pt}) {
        if (!(*m >= 0 && *m <= s.width_pt / 3)) *m = 36;
    }
    return s;
}

// The XML with `what` inserted before the first occurrence of `marker`.
QByteArray inserted_before(QByteArray xml, const QByteArray& marker, const QByteArray& what) {
    const qsizetype at = xml.indexOf(marker);
    if (at >= 0) xml.insert(at, what);
    return xml;
}

// The style "Normal" at the body's size (half points).
void set_body_size(docx::DocxDocument& styles, double size_pt) {
    const pugi::xml_node normal = styles.styles().document_element().find_child_by_attribute(
        "w:style", "w:styleId", "Normal");
    pugi::xml_node sz = normal.child("w:rPr").child("w:sz");
    if (sz) sz.attribute("w:val").set_value(std::llround(size_pt * 2));
}

}  // namespace

void write_docx_document(const QString& path, const RichDocument& doc) {
    PageGeometry page;
    if (doc.page) page.setup = sane(*doc.page);
    const double body_size =
        doc.body_size_pt >= 4 && doc.body_size_pt <= 96 ? doc.body_size_pt : kTemplateBodySizePt;
    RichWriter writer(page, body_size);

    // The header and footer first: every section refers to them.
    std::vector<docx::ZipEntry> extra;
    QByteArray header_id, footer_id;
    if (!doc.header.isEmpty()) {
        header_id = writer.add_relationship("header", QStringLiteral("header1.xml"));
        extra.push_back({QStringLiteral("word/header1.xml"),
                         kDeclaration + QByteArray("<w:hdr") + kMainNamespaces + ">" +
                             writer.paragraphs_xml(doc.header) + "</w:hdr>"});
    }
    if (!doc.footer.isEmpty()) {
        footer_id = writer.add_relationship("footer", QStringLiteral("footer1.xml"));
        extra.push_back({QStringLiteral("word/footer1.xml"),
                         kDeclaration + QByteArray("<w:ftr") + kMainNamespaces + ">" +
                             writer.paragraphs_xml(doc.footer) + "</w:ftr>"});
    }
    const QByteArray body = writer.body_xml(doc.body, header_id, footer_id);
    const QByteArray document = kDeclaration + QByteArray("<w:document") + kMainNamespaces +
                                "><w:body>" + body + "</w:body></w:document>";

    docx::DocxDocument styles;
    apply_docx_default_style(styles);
    if (body_size != kTemplateBodySizePt) set_body_size(styles, body_size);

    // Defaults come before overrides in the schema's order.
    QByteArray defaults, overrides, rels;
    if (writer.has_jpeg()) defaults += R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)";
    if (writer.has_png()) defaults += R"(<Default Extension="png" ContentType="image/png"/>)";
    if (!header_id.isEmpty()) {
        overrides +=
            R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)";
    }
    if (!footer_id.isEmpty()) {
        overrides +=
            R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)";
    }
    for (const Relationship& r : writer.relationships()) {
        rels += "<Relationship Id=\"" + r.id + "\" Type=\"" + kRelationshipBase + r.type +
                "\" Target=\"" + r.target.toUtf8() + "\"/>";
    }

    std::vector<docx::ZipEntry> entries =
        docx::template_fixed_parts(QDateTime::currentDateTimeUtc());
    for (docx::ZipEntry& e : entries) {
        if (e.first == QLatin1String("[Content_Types].xml")) {
            e.second = inserted_before(e.second, "<Override", defaults);
            e.second = inserted_before(e.second, "</Types>", overrides);
        } else if (e.first == QLatin1String("word/_rels/document.xml.rels")) {
            e.second = inserted_before(e.second, "</Relationships>", rels);
        }
    }
    // After the content types and the package relationships, which readers look for first.
    entries.insert(entries.begin() + 2,
                   {{QStringLiteral("word/document.xml"), document},
                    {QStringLiteral("word/styles.xml"), styles.styles_part()}});
    entries.insert(entries.end(), extra.begin(), extra.end());
    entries.insert(entries.end(), writer.media().begin(), writer.media().end());
    write_file_bytes(path, docx::build_zip(entries));
}

}  // namespace lx
