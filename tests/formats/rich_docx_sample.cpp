/*
 * Builds in memory a sample document that holds one or more of each kind of content: styled runs,
 * headings, page number fields, merged cells, pictures and tables with and without rules. Small
 * helpers wrap text into runs, runs into paragraphs and paragraphs into cells, and
 * rich_docx_sample appends the results to the body in reading order. Only the picture bytes come
 * from disk, out of the test data. The fixed content is the same on every call; the argument
 * changes just the amount of filler text after it.
 */
#include "formats/rich_docx_sample.h"

#include "support/test_support.h"

namespace lx::test {

TextRun plain_run(const QString& text, RunStyle style) {
    return {text, style, RunField::None};
}

RichParagraph rich_paragraph(QList<TextRun> runs, int heading_level) {
    RichParagraph p;
    p.runs = std::move(runs);
    p.heading_level = heading_level;
    return p;
}

namespace {

TableCell cell(const QString& text, int span = 1, VMerge vmerge = VMerge::None) {
    TableCell c;
    // Empty text leaves the cell with no paragraph at all, as in the cell that continues a
    // vertical merge.
    if (!text.isEmpty()) c.paragraphs = {rich_paragraph({plain_run(text)})};
    c.col_span = span;
    c.vmerge = vmerge;
    return c;
}

}  // namespace

RichDocument rich_docx_sample(int pages) {
    RichDocument doc;
    RunStyle bold;
    bold.bold = true;
    RunStyle italic;
    italic.italic = true;
    RunStyle large_red;
    large_red.size_pt = 16;
    large_red.rgb = 0xC00000;

    RichParagraph header = rich_paragraph({plain_run(QStringLiteral("年度经营报告"))});
    header.align = ParagraphAlign::Center;
    doc.header = {header};
    // The two numbers are runs of their own with a RunField, which sets them apart from typed
    // digits. The whole line reads 第 1 页，共 1 页.
    RichParagraph footer = rich_paragraph({plain_run(QStringLiteral("第 ")),
                                           {QStringLiteral("1"), {}, RunField::Page},
                                           plain_run(QStringLiteral(" 页，共 ")),
                                           {QStringLiteral("1"), {}, RunField::NumPages},
                                           plain_run(QStringLiteral(" 页"))});
    footer.align = ParagraphAlign::Center;
    doc.footer = {footer};

    doc.body.append(rich_paragraph({plain_run(QStringLiteral("第一章 经营概况"))}, 1));
    // The style changes in mid-sentence, with no space between the Chinese runs. Around the
    // English words the spaces belong to the plain runs, so losing one at a run border would join
    // two words.
    doc.body.append(rich_paragraph({
        plain_run(QStringLiteral("本年度收入")),
        plain_run(QStringLiteral("稳步增长"), bold),
        plain_run(QStringLiteral("，成本")),
        plain_run(QStringLiteral("基本持平"), italic),
        plain_run(QStringLiteral("，利润")),
        plain_run(QStringLiteral("创新高"), large_red),
        plain_run(QStringLiteral("。Bold ")),
        plain_run(QStringLiteral("English"), bold),
        plain_run(QStringLiteral(" and ")),
        plain_run(QStringLiteral("italic"), italic),
        plain_run(QStringLiteral(" words.")),
    }));
    doc.body.append(rich_paragraph({plain_run(QStringLiteral("1.1 分季度收入"))}, 2));

    RichTable ruled;
    // The spans of each row must add up to these three columns: 1 + 2 in the first row, 1 + 1 + 1
    // in the others. The first column's Restart cell needs the Continue cell right below it.
    ruled.column_widths_pt = {100, 120, 120};
    TableRow r0;
    r0.cells = {cell(QStringLiteral("季度"), 1, VMerge::Restart),
                cell(QStringLiteral("收入（万元）"), 2)};
    TableRow r1;
    r1.cells = {cell({}, 1, VMerge::Continue), cell(QStringLiteral("上半年")),
                cell(QStringLiteral("下半年"))};
    TableRow r2;
    r2.cells = {cell(QStringLiteral("合计")), cell(QStringLiteral("260")),
                cell(QStringLiteral("300"))};
    ruled.rows = {r0, r1, r2};
    doc.body.append(ruled);

    doc.body.append(rich_paragraph({plain_run(QStringLiteral("1.1.1 图表"))}, 3));
    Picture jpeg;
    jpeg.bytes = read_file(data_path(QStringLiteral("docx/blue.jpg")));
    jpeg.format = PictureFormat::Jpeg;
    jpeg.width_pt = 160;
    jpeg.height_pt = 120;
    jpeg.align = ParagraphAlign::Center;
    doc.body.append(jpeg);
    Picture png;
    png.bytes = read_file(data_path(QStringLiteral("docx/red.png")));
    png.format = PictureFormat::Png;
    png.width_pt = 800;  // wider than the text: shown at the text's width
    png.height_pt = 600;
    doc.body.append(png);

    RichTable unruled;
    // This table also sets no column widths, unlike the ruled one.
    unruled.ruled = false;
    TableRow u0;
    u0.cells = {cell(QStringLiteral("部门")), cell(QStringLiteral("人数"))};
    TableRow u1;
    u1.cells = {cell(QStringLiteral("销售部")), cell(QStringLiteral("12"))};
    unruled.rows = {u0, u1};
    doc.body.append(unruled);

    const QString sentence = QStringLiteral("公司坚持稳中求进的工作总基调，各项业务保持平稳发展。");
    // Twelve paragraphs for each page asked for, so 3 gives 36, on top of the fixed content. Zero
    // or less adds none. Each paragraph repeats a sentence of 26 characters five times, 130 in
    // all.
    for (int i = 0; i < pages * 12; ++i) {
        RichParagraph p = rich_paragraph({plain_run(sentence.repeated(5))});
        p.first_line_indent_pt = 22;
        p.align = ParagraphAlign::Justify;
        doc.body.append(p);
    }
    return doc;
}

}  // namespace lx::test
