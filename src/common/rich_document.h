#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// A document as a reader saw it and a writer lays it out again: paragraphs of formatted runs,
// tables, pictures in the flow, and the running header and footer. The PDF reader fills it
// from a page's structure; the DOCX writer turns it into Word's parts; TXT is its plain text.
namespace lx {

// The kind of typeface the source set a run in, for a font of the same look: Default is the
// template's (微软雅黑); the East Asian ones name a Chinese face (宋体, 黑体, 楷体, 仿宋).
enum class FontFamily { Default, Serif, Sans, Mono, Kai, FangSong };

// Character formatting of a run; the defaults are the body's.
struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double size_pt = 0;                                  // 0: the body's size
    std::optional<unsigned> rgb;                         // 0xRRGGBB; absent: automatic (black)
    FontFamily latin_family = FontFamily::Default;       // of its Latin letters and digits
    FontFamily east_asian_family = FontFamily::Default;  // of its CJK characters

    bool operator==(const RunStyle&) const = default;
};

// A field Word computes when it lays out the page; the run's text is what it shows until then.
// ColumnBreak is no field: the text after it starts the next column (the run has no text).
enum class RunField { None, Page, NumPages, ColumnBreak };

struct TextRun {
    QString text;
    RunStyle style;
    RunField field = RunField::None;

    bool operator==(const TextRun&) const = default;
};

enum class ParagraphAlign { Left, Center, Right, Justify };

struct RichParagraph {
    QList<TextRun> runs;
    double space_before_pt = 0;       // the gap above it; 0: the style's
    double space_after_pt = 0;        // the gap below it; 0: the style's
    int heading_level = 0;            // 0: body text; 1..3: "heading N"
    double first_line_indent_pt = 0;  // e.g. two ideographic spaces in Chinese text
    ParagraphAlign align = ParagraphAlign::Left;
    double line_pitch_pt = 0;  // the baseline distance measured between its lines; 0: unknown
    // Its runs give all of the source's look: a heading is bold only where its runs are, and
    // its text stands at their sizes (the body's where they give none), not at the style's.
    bool source_look = false;

    // The runs' texts joined.
    QString text() const {
        QString t;
        for (const TextRun& r : runs) t += r.text;
        return t;
    }
    bool operator==(const RichParagraph&) const = default;
};

// A cell spans col_span grid columns; a cell merged down from the row above is written with
// vmerge Continue (and no text of its own), the first of such a column with Restart.
enum class VMerge { None, Restart, Continue };

struct TableCell {
    QList<RichParagraph> paragraphs;
    int col_span = 1;
    VMerge vmerge = VMerge::None;
    bool v_centre = false;  // its text stands in the middle of its height, not at the top

    bool operator==(const TableCell&) const = default;
};

struct TableRow {
    QList<TableCell> cells;

    bool operator==(const TableRow&) const = default;
};

struct RichTable {
    QList<double> column_widths_pt;  // the grid; may be empty (equal widths)
    QList<double> row_heights_pt;    // the least height of each row; missing or 0: its text's
    QList<TableRow> rows;
    bool ruled = true;  // the source drew its rules: write borders

    bool operator==(const RichTable&) const = default;
};

enum class PictureFormat { Jpeg, Png };

// A picture in the flow at its displayed size; a JPEG's bytes are the source's, unchanged.
struct Picture {
    QByteArray bytes;
    PictureFormat format = PictureFormat::Png;
    double width_pt = 0;
    double height_pt = 0;
    ParagraphAlign align = ParagraphAlign::Left;  // where it stands in its line
    // Beside the text instead of in a line of its own: this far from the page's left edge,
    // its top at the paragraph after it, the text wrapping round it.
    std::optional<double> float_x_pt;

    bool operator==(const Picture&) const = default;
};

// From here on the body is set in `count` columns `space_pt` apart (1: the full width again),
// in a new section that goes on on the same page; the text before it stays in its columns.
struct ColumnSection {
    int count = 1;
    double space_pt = 0;  // 0: the writer's usual gap

    bool operator==(const ColumnSection&) const = default;
};

using DocumentBlock = std::variant<RichParagraph, RichTable, Picture, ColumnSection>;

struct PageSetup {
    double width_pt = 595.3;  // A4
    double height_pt = 841.9;
    double margin_top_pt = 72;
    double margin_bottom_pt = 72;
    double margin_left_pt = 90;
    double margin_right_pt = 90;

    bool operator==(const PageSetup&) const = default;
};

struct RichDocument {
    QList<DocumentBlock> body;
    QList<RichParagraph> header;  // running header; empty: none
    QList<RichParagraph> footer;  // running footer, page numbers as RunField::Page
    std::optional<PageSetup> page;
    double body_size_pt = 0;  // the size of most of the body's text; 0: the template's

    bool operator==(const RichDocument&) const = default;
};

}  // namespace lx
