// write_docx_document: what a RichDocument becomes in the package's parts.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QRegularExpression>
#include <limits>

#include "formats/docx/docx.h"
#include "formats/docx/zip_package.h"
#include "formats/rich_docx_sample.h"
#include "support/test_support.h"

using namespace lx;

namespace {

// Leaves the style at its defaults unless one is given, so a plain run sets nothing of its own and
// the tests can expect it to come out with no w:rPr.
TextRun run(const QString& text, RunStyle style = {}) {
    return {text, style, RunField::None};
}

// Level 0 is body text; 1 to 3 are the heading levels the tests use. The remaining fields keep
// their defaults, and a test sets indent, spacing or pitch on the returned paragraph before
// putting it in a document.
RichParagraph para(QList<TextRun> runs, int level = 0) {
    RichParagraph p;
    p.runs = std::move(runs);
    p.heading_level = level;
    return p;
}

// Writes the document to a file in its own temporary directory, then parses the main part once for
// all the checks. Nodes from body() point into the document member, so the object has to outlive
// them; the file goes with tmp when it is destroyed.
struct Written {
    explicit Written(const RichDocument& doc) {
        path = tmp.filePath("rich.docx");
        write_docx_document(path, doc);
        document = load("/word/document.xml");
    }
    // Opens the package afresh on each call and hands over a parsed tree that the caller owns.
    // Keep the result in a local while using its nodes, since they die with it. A parse failure is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    pugi::xml_document load_part(const QString& part) const {
        pugi::xml_document x;
        const QByteArray bytes = docx::ZipPackage(path).read_part(part);
        EXPECT_TRUE(x.load_buffer(bytes.constData(), size_t(bytes.size()))) << part.toStdString();
        return x;
    }
    pugi::xml_document load(const QString& part) const { return load_part(part); }
    pugi::xml_node body() const { return document.document_element().child("w:body"); }
    QByteArray part(const QString& name) const { return docx::ZipPackage(path).read_part(name); }

    QTemporaryDir tmp;
    QString path;
    pugi::xml_document document;
};

// Joins the w:t texts below the node and nothing else: tabs, empty paragraphs and pictures add no
// characters, so a run written from "a\tb" reads as "ab".
QString text_of(pugi::xml_node n) {
    QString t;
    for (pugi::xpath_node x : n.select_nodes(".//w:t"))
        t += QString::fromUtf8(x.node().text().get());
    return t;
}

}  // namespace

TEST(WriteRichDocx, RunsKeepTheirFormattingAndHeadingsTheirLevels) {
    RichDocument doc;
    RunStyle bold;
    bold.bold = true;
    RunStyle italic_red;
    italic_red.italic = true;
    italic_red.rgb = 0xC00000;
    RunStyle big_underlined;
    big_underlined.underline = true;
    big_underlined.size_pt = 14;
    // The document's body size is left at its default here, and 11 pt counts as equal to it, so
    // this run must come out with no properties at all.
    RunStyle body_size;
    body_size.size_pt = 11;
    doc.body = {para({run("第一章 总则")}, 1), para({run("1.1 目的")}, 2),
                para({run("1.1.1 范围")}, 3),
                para({run("正文 "), run("粗体", bold), run("斜体<&>", italic_red),
                      run("大号", big_underlined), run("同号", body_size), run("a\tb")})};
    RichParagraph indented = para({run("　　首行缩进。")});
    // Indents are written in twips, twenty to the point: 22 pt gives the 440 expected below. The
    // two wide spaces at the start of the text are ordinary characters and separate from this
    // indent.
    indented.first_line_indent_pt = 22;
    indented.align = ParagraphAlign::Justify;
    doc.body.append(indented);

    const Written w(doc);
    const auto ps = w.body().children("w:p");
    std::vector<pugi::xml_node> p(ps.begin(), ps.end());
    // ASSERT rather than EXPECT, since the lines after it index the vector and would read past its
    // end if a paragraph were missing.
    ASSERT_EQ(p.size(), 5u);
    for (int level = 1; level <= 3; ++level) {
        EXPECT_EQ(
            std::string(p[level - 1].child("w:pPr").child("w:pStyle").attribute("w:val").value()),
            "Heading" + std::to_string(level));
    }
    EXPECT_EQ(text_of(p[0]), "第一章 总则");

    const auto rs = p[3].children("w:r");
    std::vector<pugi::xml_node> r(rs.begin(), rs.end());
    ASSERT_EQ(r.size(), 6u);
    EXPECT_FALSE(r[0].child("w:rPr"));
    EXPECT_TRUE(r[1].child("w:rPr").child("w:b"));
    EXPECT_FALSE(r[1].child("w:rPr").child("w:i"));
    EXPECT_TRUE(r[2].child("w:rPr").child("w:i"));
    // The colour is six upper-case hex digits without a prefix, so 0xC00000 becomes "C00000".
    EXPECT_STREQ(r[2].child("w:rPr").child("w:color").attribute("w:val").value(), "C00000");
    // The markup characters come back as typed once parsed, which shows that they were escaped in
    // the XML.
    EXPECT_EQ(text_of(r[2]), "斜体<&>");
    // w:sz counts half-points: 14 pt is written as 28.
    EXPECT_STREQ(r[3].child("w:rPr").child("w:sz").attribute("w:val").value(), "28");
    EXPECT_STREQ(r[3].child("w:rPr").child("w:u").attribute("w:val").value(), "single");
    EXPECT_FALSE(r[4].child("w:rPr")) << "the body's own size is not repeated";
    // A tab inside w:t would not be a reliable tab stop in Word, so the character becomes a w:tab
    // element in the same run, with the text on either side of it kept.
    EXPECT_TRUE(r[5].child("w:tab"));
    EXPECT_EQ(text_of(r[5]), "ab");

    EXPECT_STREQ(p[4].child("w:pPr").child("w:ind").attribute("w:firstLine").value(), "440");
    // WordprocessingML calls justified text "both".
    EXPECT_STREQ(p[4].child("w:pPr").child("w:jc").attribute("w:val").value(), "both");

    // The template has all three heading styles.
    const pugi::xml_document styles = w.load("/word/styles.xml");
    EXPECT_TRUE(styles.select_node("//w:style[@w:styleId='Heading3']/w:name[@w:val='heading 3']"));
}

// A heading read from a source keeps that source's weight and size: a run that is not bold
// says so over the bold heading style, one at the body's size gets it; a heading without the
// source's look keeps the style's bold.
TEST(WriteRichDocx, HeadingInTheSourcesLookOverridesTheStylesBoldAndSize) {
    RichDocument doc;
    doc.body_size_pt = 11;
    RunStyle large;
    large.size_pt = 26;
    RunStyle bold;
    bold.bold = true;
    RichParagraph title = para({run("Example document", large)}, 1);
    // This flag makes the writer state the weight and size on each run. The third heading below
    // goes without it and serves as the contrast.
    title.source_look = true;
    RichParagraph at_body = para({run("Plain "), run("Bold", bold)}, 2);
    at_body.source_look = true;
    doc.body = {title, at_body, para({run("Styled")}, 1)};
    const Written w(doc);
    const auto runs = w.body().select_nodes(".//w:r");
    // The four runs in order: the large title, "Plain ", "Bold", and the heading that follows the
    // style.
    ASSERT_EQ(runs.size(), 4u);
    const pugi::xml_node r0 = runs[0].node().child("w:rPr");
    // An explicit 0 is needed because bold is inherited from the heading style; leaving w:b out
    // would keep the run bold.
    EXPECT_STREQ(r0.child("w:b").attribute("w:val").value(), "0");
    EXPECT_STREQ(r0.child("w:sz").attribute("w:val").value(), "52");
    const pugi::xml_node r1 = runs[1].node().child("w:rPr");
    EXPECT_STREQ(r1.child("w:b").attribute("w:val").value(), "0");
    // The run has no size of its own, so it takes body_size_pt: 11 pt is 22 half-points. Without
    // it the heading style's size would show.
    EXPECT_STREQ(r1.child("w:sz").attribute("w:val").value(), "22") << "the body's size";
    const pugi::xml_node r2 = runs[2].node().child("w:rPr");
    ASSERT_TRUE(r2.child("w:b"));
    // A w:b element with no value means on, so the missing attribute is what distinguishes bold
    // from the "0" of the other runs.
    EXPECT_FALSE(r2.child("w:b").attribute("w:val")) << "bold as the source shows it";
    EXPECT_FALSE(runs[3].node().child("w:rPr")) << "the style's look";
}

// A picture beside the text floats: anchored at the start of the paragraph after it, at its
// distance from the page's left edge, the text wrapping round it; with no paragraph after it
// (a table follows) it gets one of its own.
TEST(WriteRichDocx, PictureBesideTheTextIsAnchoredToTheNextParagraph) {
    RichDocument doc;
    Picture snake;
    snake.bytes = lx::test::read_file(lx::test::data_path("rich/pic.png"));
    snake.width_pt = snake.height_pt = 96;
    // A float position makes the picture an anchored one; the same picture without it would be
    // written inline in the text.
    snake.float_x_pt = 300;
    RichTable t;
    t.rows = {TableRow{{TableCell{{para({run("cell")})}}}}};
    // The same picture stands in both situations: first with a paragraph after it, then directly
    // before a table, which cannot hold the anchor itself.
    doc.body = {para({run("before")}), snake, para({run("beside")}), snake, t};
    const Written w(doc);
    const pugi::xpath_node_set anchors = w.body().select_nodes(".//wp:anchor");
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_TRUE(w.body().select_nodes(".//wp:inline").empty());
    const pugi::xml_node first = anchors[0].node();
    // The anchor sits in w:drawing, that in w:r, and that in w:p, so three steps up lead to the
    // paragraph holding it.
    EXPECT_EQ(text_of(first.parent().parent().parent()), "beside");
    EXPECT_STREQ(first.child("wp:positionH").attribute("relativeFrom").value(), "page");
    // Drawing offsets are in EMU, 12700 to the point, so 300 pt is 3810000. It is measured from
    // the page's edge, not the margin, as relativeFrom above states.
    EXPECT_EQ(first.child("wp:positionH").child("wp:posOffset").text().as_llong(), 300 * 12700);
    EXPECT_TRUE(first.child("wp:wrapSquare"));
    // The second stands in a paragraph of its own before the table.
    const pugi::xml_node own = anchors[1].node().parent().parent().parent();
    EXPECT_EQ(text_of(own), "");
    EXPECT_STREQ(own.next_sibling().name(), "w:tbl");
}

// Column sections: each change of columns ends the section before it in its last paragraph
// (an empty one after a table), the later ones go on on the same page, and columns at the end
// close with a break back to one column so that they are balanced.
TEST(WriteRichDocx, ColumnSectionsBecomeContinuousSectionBreaks) {
    RichDocument doc;
    RichTable t;
    t.rows = {TableRow{{TableCell{{para({run("cell")})}}}}};
    // Six markers give four sections. The first has nothing before it to end, and the pair around
    // "no change" cancels out, so A, B and the table share one section; C and D have one each, and
    // the last marker leaves the body's own.
    doc.body = {ColumnSection{2, 18},  // nothing before it: nothing to end
                para({run("A")}),     ColumnSection{1},
                ColumnSection{2, 18},  // no change
                para({run("B")}),     t,
                ColumnSection{1},     para({run("C")}),
                ColumnSection{3, 12}, para({run("D")}),
                ColumnSection{1}};  // nothing after it
    const Written w(doc);
    struct Seen {
        std::string text;
        int cols;
        long long space;
        bool continuous;
    };
    std::vector<Seen> seen;
    // A section's properties stand in the w:pPr of its last paragraph, so two steps up is that
    // paragraph. The body's own w:sectPr is a child of w:body, where two steps up is the whole
    // document; that is why seen[3].text is not compared.
    for (pugi::xpath_node x : w.body().select_nodes(".//w:sectPr")) {
        const pugi::xml_node sect = x.node();
        const pugi::xml_node cols = sect.child("w:cols");
        // A missing w:num is read as 1, the format's default, so a one-column section may be
        // written either way.
        seen.push_back(
            {text_of(sect.parent().parent()).toStdString(), cols.attribute("w:num").as_int(1),
             cols.attribute("w:space").as_llong(),
             std::string_view(sect.child("w:type").attribute("w:val").value()) == "continuous"});
        // Each section needs its own page size and margins, as Word does not take them over from
        // the section before.
        EXPECT_TRUE(sect.child("w:pgSz") && sect.child("w:pgMar"));
    }
    ASSERT_EQ(seen.size(), 4u);
    // A and B in two columns; the table's section ends in an empty paragraph after it.
    EXPECT_EQ(seen[0].text, "");
    // The properties at the end of a section describe that section, not the next one: the two
    // columns that began before A are recorded here, after the table.
    EXPECT_EQ(seen[0].cols, 2);
    // The gap is in twips: 18 pt times 20 is 360, and the 12 pt of the later section is 240.
    EXPECT_EQ(seen[0].space, 360);
    // The type says how a section starts, and the first one has nothing on the page before it to
    // continue.
    EXPECT_FALSE(seen[0].continuous);
    EXPECT_EQ(seen[1].text, "C");
    EXPECT_EQ(seen[1].cols, 1);
    EXPECT_TRUE(seen[1].continuous);
    EXPECT_EQ(seen[2].text, "D");
    EXPECT_EQ(seen[2].cols, 3);
    EXPECT_EQ(seen[2].space, 240);
    EXPECT_TRUE(seen[2].continuous);
    // The body's own: one column again, on the same page.
    EXPECT_STREQ(w.body().last_child().name(), "w:sectPr");
    EXPECT_EQ(seen[3].cols, 1);
    EXPECT_TRUE(seen[3].continuous);
    // The whole text in order: the paragraph added to end the table's section brings no characters
    // with it.
    EXPECT_EQ(text_of(w.body()), "ABcellCD");
}

// The placeholder depends on what can be written, not on the body being empty: the second document
// holds a picture, but its bytes are neither JPEG nor PNG, so it is dropped and nothing remains to
// show.
TEST(WriteRichDocx, EmptyDocumentGivesThePlaceholder) {
    const Written w{RichDocument{}};
    EXPECT_EQ(text_of(w.body()), "（未提取到文字）");
    RichDocument unshowable;
    Picture gif;
    gif.bytes = "GIF89a";
    gif.width_pt = gif.height_pt = 10;
    unshowable.body = {gif};
    const Written u(unshowable);
    EXPECT_EQ(text_of(u.body()), "（未提取到文字）");
}

TEST(WriteRichDocx, TablesAreWordTablesWithTheirGridAndMergedCells) {
    RichDocument doc;
    RichTable t;
    t.column_widths_pt = {300, 300, 300};  // wider than the text: scaled to its 415 pt
    // Empty text leaves the cell without paragraphs, so the check at the end of the test also
    // covers cells for which the writer has to supply one.
    auto cell = [](const QString& text, int span = 1, VMerge v = VMerge::None) {
        TableCell c;
        if (!text.isEmpty()) c.paragraphs = {para({run(text)})};
        c.col_span = span;
        c.vmerge = v;
        return c;
    };
    // The grid has three columns. The first row fills it with 1 + 2, the second has two cells and
    // the third none, so the writer must add one cell and three cells to keep the rows level with
    // the grid.
    t.rows = {TableRow{{cell("A", 1, VMerge::Restart), cell("B", 2)}},
              TableRow{{cell("", 1, VMerge::Continue), cell("C")}},  // one cell short
              TableRow{}};
    RichTable unruled;
    unruled.ruled = false;
    unruled.rows = {TableRow{{cell("x"), cell("y")}}};
    // The list is shorter than the rows. A height of 0 and a missing entry are treated alike:
    // neither row gets a w:trHeight, while 24 pt becomes 480 twips for the first.
    t.row_heights_pt = {24, 0};  // the third row: its text's height
    t.rows[0].cells[1].v_centre = true;
    doc.body = {t, unruled};

    const Written w(doc);
    const pugi::xpath_node_set tables = w.body().select_nodes("w:tbl");
    ASSERT_EQ(tables.size(), 2u);
    const pugi::xml_node tbl = tables[0].node();
    // Two tables in a row would merge: a paragraph stands between them and after the last.
    EXPECT_STREQ(tables[0].node().next_sibling().name(), "w:p");
    EXPECT_STREQ(tables[1].node().next_sibling().name(), "w:p");

    int grid = 0;
    for (pugi::xml_node c : tbl.child("w:tblGrid").children("w:gridCol")) {
        // Three widths of 300 pt make 900 and are scaled together to 415.3: each is 138.43 pt, or
        // 2768.7 twips, rounded to 2769.
        EXPECT_EQ(c.attribute("w:w").as_int(), 2769);  // 415.3 pt / 3 in twips
        ++grid;
    }
    EXPECT_EQ(grid, 3);
    EXPECT_TRUE(tbl.child("w:tblPr").child("w:tblBorders").child("w:insideH"));
    EXPECT_FALSE(tables[1].node().child("w:tblPr").child("w:tblBorders"));

    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node r : tbl.children("w:tr")) rows.push_back(r);
    ASSERT_EQ(rows.size(), 3u);
    const pugi::xml_node height = rows[0].child("w:trPr").child("w:trHeight");
    EXPECT_EQ(height.attribute("w:val").as_int(), 480);
    // "atLeast" lets the row grow when its text needs more room; an exact height would cut the
    // text off.
    EXPECT_STREQ(height.attribute("w:hRule").value(), "atLeast");
    EXPECT_FALSE(rows[1].child("w:trPr"));
    EXPECT_FALSE(rows[2].child("w:trPr"));
    auto cells_of = [](pugi::xml_node row) {
        std::vector<pugi::xml_node> v;
        for (pugi::xml_node c : row.children("w:tc")) v.push_back(c);
        return v;
    };
    const auto r0 = cells_of(rows[0]);
    ASSERT_EQ(r0.size(), 2u);
    EXPECT_STREQ(r0[0].child("w:tcPr").child("w:vMerge").attribute("w:val").value(), "restart");
    EXPECT_EQ(r0[1].child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(), 2);
    // A merged cell's width is the sum of the grid columns it covers, here 5538 twips.
    EXPECT_EQ(r0[1].child("w:tcPr").child("w:tcW").attribute("w:w").as_int(), 2 * 2769);
    EXPECT_EQ(text_of(r0[1]), "B");
    EXPECT_STREQ(r0[1].child("w:tcPr").child("w:vAlign").attribute("w:val").value(), "center");
    EXPECT_FALSE(r0[0].child("w:tcPr").child("w:vAlign"));
    const auto r1 = cells_of(rows[1]);
    ASSERT_EQ(r1.size(), 3u) << "a short row is filled up to the grid";
    EXPECT_TRUE(r1[0].child("w:tcPr").child("w:vMerge"));
    // A w:vMerge without a value continues the merge from the cell above; just the cell that
    // starts it carries "restart".
    EXPECT_FALSE(r1[0].child("w:tcPr").child("w:vMerge").attribute("w:val"));
    EXPECT_EQ(cells_of(rows[2]).size(), 3u);
    // Word treats a cell without a paragraph as damaged, so the filled-in and the merged cells are
    // checked along with the rest.
    for (pugi::xpath_node c : w.body().select_nodes(".//w:tc")) {
        EXPECT_TRUE(c.node().child("w:p")) << "every cell holds a paragraph";
    }
}

TEST(WriteRichDocx, PicturesHeaderAndFooterAreTheirOwnParts) {
    const RichDocument doc = lx::test::rich_docx_sample(1);
    const Written w(doc);
    const QByteArray jpeg = lx::test::read_file(lx::test::data_path("docx/blue.jpg"));
    // Media parts are numbered in the order the pictures are met, and the extension follows the
    // kind of image.
    EXPECT_EQ(w.part("/word/media/image1.jpeg"), jpeg) << "the JPEG's bytes are unchanged";
    EXPECT_EQ(w.part("/word/media/image2.png"),
              lx::test::read_file(lx::test::data_path("docx/red.png")));

    const pugi::xpath_node_set extents = w.body().select_nodes(".//wp:inline/wp:extent");
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(extents[0].node().attribute("cx").as_llong(), 160LL * 12700);
    EXPECT_EQ(extents[0].node().attribute("cy").as_llong(), 120LL * 12700);
    // 800 x 600 pt capped to the text's 415.3 pt, the aspect kept.
    const double cx = extents[1].node().attribute("cx").as_double();
    const double cy = extents[1].node().attribute("cy").as_double();
    // Both sides shrink by the same factor, 415.3 / 800, so the height comes to about 311.5 pt and
    // the ratio stays 4 to 3.
    EXPECT_NEAR(cx / 12700, 415.3, 0.1);
    EXPECT_NEAR(cx / cy, 800.0 / 600.0, 1e-3);

    // The bytes, not the format the reader named, decide the part; bytes of neither kind are
    // left out rather than written as a picture no reader can show.
    RichDocument mislabelled;
    Picture as_png;
    as_png.bytes = jpeg;
    as_png.format = PictureFormat::Png;
    Picture garbage;
    garbage.bytes = "not an image";
    Picture alpha;  // 240 x 120 px, RGBA
    alpha.bytes = lx::test::read_file(lx::test::data_path("docx/chart.png"));
    // The unusable picture takes up no space in the result: two extents are expected from three
    // pictures, with the text after them unaffected.
    mislabelled.body = {as_png, garbage, alpha, para({run("x")})};
    const Written m(mislabelled);
    EXPECT_EQ(m.part("/word/media/image1.jpeg"), jpeg);
    const pugi::xpath_node_set sized = m.body().select_nodes(".//wp:extent");
    ASSERT_EQ(sized.size(), 2u);
    // The size from the pixels at 96 dpi when the reader gave none: 8 x 6 px, 240 x 120 px.
    EXPECT_EQ(sized[0].node().attribute("cx").as_llong(), 6 * 12700);
    EXPECT_EQ(sized[1].node().attribute("cx").as_llong(), 180 * 12700);
    EXPECT_EQ(sized[1].node().attribute("cy").as_llong(), 90 * 12700);

    // Every relationship the parts name is there, with its target.
    const pugi::xml_document rels = w.load("/word/_rels/document.xml.rels");
    // Looks a relationship up by its id and gives its target, relative to /word/. An unknown id
    // gives an empty string, which fails the comparison instead of stopping the test.
    auto target = [&](const char* id) {
        for (pugi::xml_node r : rels.document_element().children("Relationship")) {
            if (std::string_view(r.attribute("Id").value()) == id) {
                return QString::fromUtf8(r.attribute("Target").value());
            }
        }
        return QString();
    };
    const pugi::xpath_node_set blips = w.body().select_nodes(".//a:blip");
    ASSERT_EQ(blips.size(), 2u);
    EXPECT_EQ(target(blips[0].node().attribute("r:embed").value()), "media/image1.jpeg");
    EXPECT_EQ(target(blips[1].node().attribute("r:embed").value()), "media/image2.png");
    const pugi::xml_node sect = w.body().child("w:sectPr");
    EXPECT_EQ(target(sect.child("w:headerReference").attribute("r:id").value()), "header1.xml");
    EXPECT_EQ(target(sect.child("w:footerReference").attribute("r:id").value()), "footer1.xml");
    EXPECT_FALSE(sect.child("w:docGrid").attribute("w:type")) << "no line grid";

    const QByteArray types = w.part("/[Content_Types].xml");
    // These are matched against the raw bytes, so the order of the attributes and the quotes
    // count. Images are declared by extension, the header and footer by their part names.
    for (const char* t :
         {R"(Extension="jpeg" ContentType="image/jpeg")",
          R"(Extension="png" ContentType="image/png")", "/word/header1.xml", "/word/footer1.xml"}) {
        EXPECT_TRUE(types.contains(t)) << t;
    }
    EXPECT_EQ(text_of(w.load("/word/header1.xml").document_element()), "年度经营报告");
    const pugi::xml_document footer = w.load("/word/footer1.xml");
    const pugi::xpath_node_set fields = footer.select_nodes("//w:fldSimple");
    ASSERT_EQ(fields.size(), 2u);
    // The field codes are compared with the space on either side, exactly as they stand in the
    // attribute.
    EXPECT_STREQ(fields[0].node().attribute("w:instr").value(), " PAGE ");
    EXPECT_STREQ(fields[1].node().attribute("w:instr").value(), " NUMPAGES ");
}

TEST(WriteRichDocx, PageSetupGivesTheSection) {
    RichDocument doc;
    doc.body = {para({run("横向")})};
    // The order is width, height, top, bottom, left, right, in points. The four margins differ so
    // that a swapped pair shows up: 50, 40, 60, 70 become 1000, 800, 1200, 1400 twips.
    doc.page = PageSetup{842, 595, 50, 40, 60, 70};
    const Written w(doc);
    const pugi::xml_node sect = w.body().child("w:sectPr");
    EXPECT_EQ(sect.child("w:pgSz").attribute("w:w").as_int(), 16840);
    EXPECT_EQ(sect.child("w:pgSz").attribute("w:h").as_int(), 11900);
    // The orientation is stated as well as the swapped size: 842 is wider than 595, so the page is
    // landscape.
    EXPECT_STREQ(sect.child("w:pgSz").attribute("w:orient").value(), "landscape");
    const pugi::xml_node mar = sect.child("w:pgMar");
    EXPECT_EQ(mar.attribute("w:top").as_int(), 1000);
    EXPECT_EQ(mar.attribute("w:bottom").as_int(), 800);
    EXPECT_EQ(mar.attribute("w:left").as_int(), 1200);
    EXPECT_EQ(mar.attribute("w:right").as_int(), 1400);
    EXPECT_FALSE(sect.child("w:headerReference")) << "no header part without a header";
}

TEST(WriteRichDocx, SpacingAndTheBodySizeOfTheSource) {
    RichDocument doc;
    RunStyle same;
    same.size_pt = 10.5;
    RunStyle larger;
    larger.size_pt = 12;
    // Three runs for three rules: one at the body's size, one larger, and an empty one that must
    // not be written.
    RichParagraph p = para({run("五号", same), run("小四", larger), run("")});
    p.space_before_pt = 6;
    p.space_after_pt = 12;
    p.line_pitch_pt = 15.75;  // 1.5 lines of 10.5 pt, with a larger run
    RichParagraph misread = para({run("z")});
    // Far too large a pitch for one line of this text, so it is taken as a misreading and no
    // w:spacing is written.
    misread.line_pitch_pt = 200;
    RichParagraph plain = para({run("同号", same)});
    plain.line_pitch_pt = 15.75;
    RichParagraph tight = para({run("紧")});
    // With the body at 10.5 pt, 1.2 em is 12.6 pt. A pitch of 11 lies below that, and as an exact
    // height it could clip the glyphs, so it is written as a minimum.
    tight.line_pitch_pt = 11;
    doc.body = {p, misread, plain, tight, para({run("标题")}, 1)};
    doc.body_size_pt = 10.5;
    const Written w(doc);

    const pugi::xml_node wp = w.body().child("w:p");
    const pugi::xml_node spacing = wp.child("w:pPr").child("w:spacing");
    EXPECT_EQ(spacing.attribute("w:before").as_int(), 120);
    EXPECT_EQ(spacing.attribute("w:after").as_int(), 240);
    EXPECT_EQ(spacing.attribute("w:line").as_int(), 315);
    // The same pitch gives "exact" in the paragraph without the 12 pt run; here the larger run
    // must be able to stretch its line.
    EXPECT_STREQ(spacing.attribute("w:lineRule").value(), "atLeast");
    std::vector<pugi::xml_node> ps;
    for (pugi::xml_node x : w.body().children("w:p")) ps.push_back(x);
    ASSERT_EQ(ps.size(), 5u);
    EXPECT_FALSE(ps[1].child("w:pPr").child("w:spacing"));
    // Puts the value and its rule into one string for comparison. Missing attributes read as
    // empty, so a paragraph without spacing gives a lone space rather than an error.
    auto rule = [](pugi::xml_node x) {
        const pugi::xml_node sp = x.child("w:pPr").child("w:spacing");
        return std::string(sp.attribute("w:line").value()) + " " +
               sp.attribute("w:lineRule").value();
    };
    EXPECT_EQ(rule(ps[2]), "315 exact") << "no run larger than the paragraph's";
    EXPECT_EQ(rule(ps[3]), "220 atLeast") << "a pitch under 1.2 em leaves the font its height";
    EXPECT_EQ(rule(ps[4]), "240 auto") << "a heading without a pitch is single-spaced";
    std::vector<pugi::xml_node> runs;
    for (pugi::xml_node r : wp.children("w:r")) runs.push_back(r);
    ASSERT_EQ(runs.size(), 2u) << "an empty run is left out";
    EXPECT_FALSE(runs[0].child("w:rPr")) << "the body's size is Normal's";
    EXPECT_STREQ(runs[1].child("w:rPr").child("w:sz").attribute("w:val").value(), "24");
    // The body's size moves into the Normal style as 21 half-points, which is why the runs at 10.5
    // pt need no size of their own.
    const pugi::xml_document styles = w.load("/word/styles.xml");
    EXPECT_STREQ(styles.select_node("//w:style[@w:styleId='Normal']/w:rPr/w:sz")
                     .node()
                     .attribute("w:val")
                     .value(),
                 "21");
}

// Values no reader should give still make a package every attribute of which is valid.
TEST(WriteRichDocx, OddNumbersGiveValidAttributes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RichDocument doc;
    RunStyle huge;
    huge.size_pt = inf;
    RichParagraph p = para({run("x", huge)});
    p.first_line_indent_pt = nan;
    p.line_pitch_pt = inf;
    p.space_after_pt = 1e300;
    RichTable t;
    t.column_widths_pt = {nan, -5, inf};
    // A column span of 0 is also out of range, as a cell covers at least one column. The cell
    // holds the odd paragraph too, so its values pass through the table code as well.
    t.rows = {TableRow{{TableCell{{p}, 0, VMerge::None}}}};
    Picture pic;
    pic.bytes = lx::test::read_file(lx::test::data_path("docx/blue.jpg"));
    pic.width_pt = inf;
    pic.height_pt = nan;
    doc.body = {p, t, pic};
    doc.page = PageSetup{nan, inf, -1, nan, 1e9, 0};
    const Written w(doc);

    // At most nine digits keeps a value within 32 bits, and the pattern also turns down fractions
    // and exponents such as 1e+300.
    const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
    for (const char* xpath : {"//@w:w", "//@w:h", "//@w:val", "//@w:firstLine", "//@w:line",
                              "//@w:after", "//@cx", "//@cy", "//@w:top", "//@w:left"}) {
        for (pugi::xpath_node a : w.document.select_nodes(xpath)) {
            const QString v = QString::fromUtf8(a.attribute().value());
            // w:val also carries words such as "atLeast" or "center", so the pattern is applied
            // where the value starts like a number.
            if (v.front().isDigit() || v.front() == '-') {
                EXPECT_TRUE(number.match(v).hasMatch()) << xpath << " " << v.toStdString();
            }
        }
    }
    const pugi::xml_node sect = w.body().child("w:sectPr");
    // 11906 twips is 595.3 pt, the width of A4, used in place of the NaN width.
    EXPECT_EQ(sect.child("w:pgSz").attribute("w:w").as_int(), 11906) << "A4 for an odd page";
}

// The program's own DOCX reading finds the text, the cells and the pictures where they are.
TEST(WriteRichDocx, ReadsBackWithTheProgramsReader) {
    const Written w(lx::test::rich_docx_sample(1));
    const QString text = read_docx_text(w.path);
    // Paragraphs are separated by a newline on reading, and the cells of a table row by a tab, as
    // the next check shows.
    EXPECT_TRUE(text.startsWith(QStringLiteral("第一章 经营概况\n本年度收入稳步增长，")))
        << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("合计\t260\t300"))) << text.left(400).toStdString();
    // The images go into a folder inside the package's temporary directory, so they are removed
    // with it. The folder is created before the extraction.
    const QString out = w.tmp.filePath("images");
    QDir().mkpath(out);
    EXPECT_EQ(extract_docx_images(w.path, out), 2);
    EXPECT_EQ(lx::test::read_file(out + "/image_1.jpeg"),
              lx::test::read_file(lx::test::data_path("docx/blue.jpg")));
}

// Keeps a sample for looking at by hand: LX_RICH_DOCX_SAMPLE=/path/out.docx.
TEST(WriteRichDocx, SampleForLooking) {
    const QByteArray out = qgetenv("LX_RICH_DOCX_SAMPLE");
    // Without the variable the test is reported as skipped and ends here, so a normal run writes
    // no file outside the temporary directories.
    if (out.isEmpty()) GTEST_SKIP();
    // The page count is 3 unless LX_RICH_DOCX_PAGES holds a positive number: unset, unreadable,
    // zero and negative values all fall back to it. Nothing is checked afterwards; the file is
    // meant to be opened and looked at.
    write_docx_document(
        QString::fromLocal8Bit(out),
        lx::test::rich_docx_sample(qEnvironmentVariableIntValue("LX_RICH_DOCX_PAGES") > 0
                                       ? qEnvironmentVariableIntValue("LX_RICH_DOCX_PAGES")
                                       : 3));
}
