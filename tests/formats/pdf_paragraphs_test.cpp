// Paragraphs, headings and column order rebuilt from PDFs that LibreOffice made from known
// paragraphs (tests/data/paragraphs), through the DOCX writer and back.
#include "formats/pdf/pdf_paragraphs.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "common/text.h"
#include "formats/docx/docx.h"
#include "formats/docx/docx_package.h"
#include "formats/pdf/pdf_layout.h"
#include "formats/pdf/pdf_text_pages.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::corpus_path;
using test::data_path;

// The paragraphs of a fixture as its source wrote them: "# " and "## " mark headings.
QStringList source_paragraphs(const QString& name) {
    QStringList out = split_lines(
        QString::fromUtf8(test::read_file(data_path("paragraphs/" + name + ".paragraphs.txt"))));
    out.removeAll(QString());
    return out;
}

// The body paragraphs of a written DOCX, each marked by its heading style.
QStringList docx_paragraphs(const QString& docx) {
    const QByteArray xml = docx::ZipPackage(docx).read_part("/word/document.xml");
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    QStringList out;
    for (pugi::xml_node p : doc.document_element().child("w:body").children("w:p")) {
        QString text;
        for (pugi::xml_node t : p.child("w:r").children("w:t"))
            text += QString::fromUtf8(t.text().get());
        const std::string_view style =
            p.child("w:pPr").child("w:pStyle").attribute("w:val").value();
        const QString mark = style == "Heading1" ? "# " : style == "Heading2" ? "## " : "";
        out.append(mark + text);
    }
    return out;
}

QString squeezed(const QStringList& paragraphs) {
    QString out;
    for (const QString& p : paragraphs) {
        for (const QChar c : p) {
            if (!c.isSpace()) out.append(c);
        }
    }
    return out;
}

// Where paragraphs end, as offsets into the text without white space.
QSet<qsizetype> boundaries(const QStringList& paragraphs) {
    QSet<qsizetype> out;
    qsizetype at = 0;
    for (const QString& p : paragraphs) {
        at += squeezed({p}).size();
        out.insert(at);
    }
    return out;
}

double boundary_f1(const QStringList& got, const QStringList& want) {
    const QSet<qsizetype> g = boundaries(got);
    const QSet<qsizetype> w = boundaries(want);
    const double hits = double(QSet<qsizetype>(g).intersect(w).size());
    if (hits == 0) return 0;
    const double precision = hits / double(g.size());
    const double recall = hits / double(w.size());
    return 2 * precision * recall / (precision + recall);
}

// Each fixture through each reader to a DOCX: the source text (white space aside), its
// paragraph ends (F1 at least 0.95) and its headings with their levels.
TEST(PdfParagraphs, FixturesComeBackAsTheirSourceParagraphs) {
    using Reader = PageTexts (*)(const QString&, const StopFlag*, const PdfPageHook&);
    const struct {
        const char* name;
        Reader read;
    } readers[] = {{"layout", read_pdf_pages_by_layout}, {"mupdf", read_pdf_pages_by_mupdf}};
    QTemporaryDir tmp;
    for (const char* name : {"chinese", "english", "mixed", "two_columns", "justified_columns"}) {
        const QStringList want = source_paragraphs(name);
        ASSERT_FALSE(want.isEmpty()) << name;
        for (const auto& reader : readers) {
            SCOPED_TRACE(QStringLiteral("%1 by %2").arg(name, reader.name).toStdString());
            const PageTexts pages =
                reader.read(data_path(QStringLiteral("paragraphs/%1.pdf").arg(name)), nullptr, {});
            const QString docx = tmp.filePath(QStringLiteral("%1_%2.docx").arg(name, reader.name));
            write_docx_paragraphs(docx, pages.paragraphs());
            const QStringList got = docx_paragraphs(docx);
            const std::string shown = got.join("\n¶ ").toStdString();
            EXPECT_EQ(squeezed(got), squeezed(want)) << shown;
            EXPECT_GE(boundary_f1(got, want), 0.95) << shown;
            QStringList got_headings, want_headings;
            for (const QString& p : got) {
                if (p.startsWith('#')) got_headings.append(p);
            }
            for (const QString& p : want) {
                if (p.startsWith('#')) want_headings.append(p);
            }
            EXPECT_EQ(got_headings, want_headings);
        }
    }
}

// A scan of a fixture through the real Tesseract: its blank-line paragraphs, joined, give the
// source paragraphs (headings as body text: OCR text carries no sizes).
TEST(PdfParagraphs, TesseractParagraphsComeBackAsTheSource) {
    if (!test::have_tool("tesseract")) GTEST_SKIP() << "tesseract not installed";
    int code = -1;
    const QString text = QString::fromUtf8(test::run_tool(
        "tesseract", {data_path("paragraphs/english_scan.png"), "-", "-l", "eng"}, &code));
    ASSERT_EQ(code, 0);
    QStringList want;
    for (QString p : source_paragraphs("english")) {
        if (p.startsWith('#')) p = p.sliced(p.indexOf(' ') + 1);  // "# Heading" -> "Heading"
        want.append(p);
    }
    QStringList got;
    for (const Paragraph& p : paragraphs_of_text(text)) got.append(p.text);
    const std::string shown = got.join("\n¶ ").toStdString();
    EXPECT_EQ(squeezed(got), squeezed(want)) << shown;
    EXPECT_GE(boundary_f1(got, want), 0.95) << shown;
}

TEST(PdfParagraphs, LinesJoinByScript) {
    const struct {
        const char* name;
        QStringList lines;
        QString paragraph;
    } cases[] = {
        {"CJK to CJK without a space",
         {"批量转换工具可以", "把多个文件"},
         "批量转换工具可以把多个文件"},
        {"Latin with one space", {"one file ", "  after another"}, "one file after another"},
        {"hyphen before a lowercase letter closes the word",
         {"compre-", "hensive"},
         "comprehensive"},
        {"hyphen before a capital stays", {"Jean-", "Paul"}, "Jean- Paul"},
        {"hyphen after a digit stays", {"pages 3-", "four"}, "pages 3- four"},
        {"soft hyphen and U+2010 too",
         {"inter\u00AD", "national hy\u2010", "phen"},
         "international hyphen"},
        {"CJK next to Latin without a space", {"使用", "Linux 系统", "and"}, "使用Linux 系统and"},
        {"CJK punctuation at the end", {"结束。", "Next"}, "结束。Next"},
        {"supplementary ideographs", {"\U00020000", "\U00020001"}, "\U00020000\U00020001"},
        {"blank lines add nothing", {"", "a", "  ", "b"}, "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString paragraph;
        for (const QString& line : c.lines) append_paragraph_line(paragraph, line);
        EXPECT_EQ(paragraph, c.paragraph);
    }
}

// Tesseract's text: lines of a paragraph one under the other, paragraphs separated by blank
// lines, a form feed at the end of the page.
TEST(PdfParagraphs, OcrTextJoinsByBlankLines) {
    const QList<Paragraph> got = paragraphs_of_text(
        "First line of the\nfirst paragraph.\n\n第二段第一行\n第二段第二行\n \n\nLast\n\f");
    const QStringList texts = [&] {
        QStringList out;
        for (const Paragraph& p : got) out.append(p.text);
        return out;
    }();
    EXPECT_EQ(texts, QStringList({"First line of the first paragraph.", "第二段第一行第二段第二行",
                                  "Last"}));
}

TEST(PdfParagraphs, PageBreakJoinsOnlyAParagraphThatRunsOn) {
    // Room in points: 10 left after the last line; a first word needing 30 did not fit there.
    const Paragraph runs{.text = "runs", .runs_on = true, .room_left = 10};
    const Paragraph ends{.text = "ends"};
    const Paragraph goes_on{.text = "on", .may_continue = true, .room_needed = 30};
    const Paragraph mid{
        .text = "mid", .runs_on = true, .room_left = 10, .may_continue = true, .room_needed = 30};
    const Paragraph short_word{.text = "a", .may_continue = true, .room_needed = 8};
    const Paragraph heading{
        .text = "H", .kind = ParagraphKind::Heading2, .may_continue = true, .room_needed = 30};
    const struct {
        const char* name;
        QList<QList<Paragraph>> pages;
        QStringList texts;
    } cases[] = {
        {"runs on into a paragraph that may continue",
         {{ends, runs}, {goes_on, ends}},
         {"ends", "runs on", "ends"}},
        {"ended paragraph", {{ends}, {goes_on}}, {"ends", "on"}},
        {"next page starts indented", {{runs}, {ends}}, {"runs", "ends"}},
        {"next page starts with a heading", {{runs}, {heading}}, {"runs", "H"}},
        {"not over a blank page", {{runs}, {}, {goes_on}}, {"runs", "on"}},
        {"its first word would have fitted before the break",
         {{runs}, {short_word}},
         {"runs", "a"}},
        {"over two page breaks", {{runs}, {mid}, {goes_on}}, {"runs mid on"}},
        {"past a closing page number",
         {{runs, {"- 1 -"}}, {goes_on, ends}},
         {"runs on", "- 1 -", "ends"}},
        {"on and on past page numbers",
         {{runs, {"1"}}, {mid, {"2"}}, {goes_on, {"3"}}},
         {"runs mid on", "1", "2", "3"}},
        {"a closing number that is no page number",
         {{runs, {"see 1"}}, {goes_on}},
         {"runs", "see 1", "on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList texts;
        for (const Paragraph& p : join_page_paragraphs(c.pages)) texts.append(p.text);
        EXPECT_EQ(texts, c.texts);
    }
}

// Blocks as boxes (x0, y0, x1, y1), named by their one line: the order the rules give.
TEST(PdfParagraphs, BlocksAreReadColumnByColumn) {
    struct Box {
        const char* name;
        LayoutBox box;
    };
    const struct {
        const char* name;
        QList<Box> given;
        QStringList read;
    } cases[] = {
        {"title, two columns given row by row, footer",
         {{"title", {50, 50, 550, 80}},
          {"right top", {310, 100, 550, 200}},
          {"left top", {50, 100, 290, 300}},
          {"left bottom", {50, 310, 290, 700}},
          {"right bottom", {310, 210, 550, 700}},
          {"footer", {280, 750, 320, 760}}},
         {"title", "left top", "left bottom", "right top", "right bottom", "footer"}},
        {"columns above and below a band across the page",
         {{"upper right", {310, 100, 550, 300}},
          {"lower left", {50, 400, 290, 700}},
          {"upper left", {50, 100, 290, 300}},
          {"band", {50, 320, 550, 380}},
          {"lower right", {310, 400, 550, 700}}},
         {"upper left", "upper right", "band", "lower left", "lower right"}},
        {"one column keeps the order given when nothing orders it",
         {{"a", {50, 100, 550, 200}}, {"b", {50, 210, 550, 300}}},
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<LayoutBlock> blocks;
        for (const Box& b : c.given) blocks.append({{{b.name, b.box}}, b.box});
        QStringList read;
        for (const LayoutBlock& b : in_column_order(blocks)) read.append(b.lines.first().text);
        EXPECT_EQ(read, c.read);
    }
}

// A line of one block as text, box and baseline (at its bottom), at 10 pt.
LayoutLine line_at(const char* text, double x0, double y0, double x1) {
    return {text, {x0, y0, x1, y0 + 10}, y0 + 8, 10, 20};
}

// A piece cut off a justified line into a block of its own goes back onto its line when the
// block under it also lies under that line (one column); beside a line of the other column
// it stays where it is.
TEST(PdfParagraphs, CutPiecesRejoinTheirLineOnlyWithinAColumn) {
    const struct {
        const char* name;
        QList<QList<LayoutLine>> blocks;
        QStringList texts;  // each block's lines joined with "|"
    } cases[] = {
        {"a piece cut off the first line of a column",
         {{line_at("Nevertheless, contemporary", 310, 50, 430),
           line_at("on and on.", 310, 62, 400)},
          {line_at("underestimate", 457, 50, 538)},
          {line_at("Next paragraph of the column", 310, 80, 538),
           line_at("goes on here.", 310, 92, 400)}},
         {"Nevertheless, contemporary underestimate|on and on.",
          "Next paragraph of the column|goes on here."}},
        {"a heading of the right column beside a line of the left one",
         {{line_at("left column line one", 50, 50, 290), line_at("left two", 50, 62, 290)},
          {line_at("Right heading", 310, 50, 400)},
          {line_at("right column text", 310, 62, 550), line_at("and more", 310, 74, 550)}},
         {"left column line one|left two", "Right heading", "right column text|and more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<LayoutBlock> blocks;
        for (const QList<LayoutLine>& lines : c.blocks) blocks.append(make_layout_block(lines));
        QStringList texts;
        for (const LayoutBlock& block : join_cut_lines(blocks)) {
            QStringList lines;
            for (const LayoutLine& line : block.lines) lines.append(line.text);
            texts.append(lines.join('|'));
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// A LaTeX paper in two columns under a title: the layout reader's text follows MuPDF's
// reading, which takes the left column before the right. (Its third page is a table, which
// MuPDF reads row by row and the block rules column by column.)
TEST(PdfParagraphs, LatexColumnsReadInMupdfsOrder) {
    const QString pdf = corpus_path("pdf/multicolumn.pdf");
    const auto squeeze = [](const QString& s) {
        QString out;
        for (const QChar c : s) {
            if (!c.isSpace() && c != '-') out.append(c);
        }
        return out;
    };
    const QStringList layout = read_pdf_pages_by_layout(pdf, nullptr).texts();
    const QStringList mupdf = read_pdf_pages_by_mupdf(pdf, nullptr).texts();
    ASSERT_EQ(layout.size(), 3);
    ASSERT_EQ(mupdf.size(), 3);
    for (qsizetype i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(squeeze(layout[i]), squeeze(mupdf[i]));
    }
}

}  // namespace
}  // namespace lx
