// write_docx_document: what a RichDocument becomes in the package's parts.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>

#include "formats/docx.h"
#include "formats/docx/zip_package.h"
#include "support/test_support.h"

using namespace lx;

namespace {

TextRun run(const QString& text, RunStyle style = {}) {
    return {text, style, RunField::None};
}

RichParagraph para(QList<TextRun> runs, int level = 0) {
    RichParagraph p;
    p.runs = std::move(runs);
    p.heading_level = level;
    return p;
}

struct Written {
    explicit Written(const RichDocument& doc) {
        path = tmp.filePath("rich.docx");
        write_docx_document(path, doc);
        document = load("/word/document.xml");
    }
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
    RunStyle body_size;
    body_size.size_pt = 11;
    doc.body = {para({run("第一章 总则")}, 1), para({run("1.1 目的")}, 2),
                para({run("1.1.1 范围")}, 3),
                para({run("正文 "), run("粗体", bold), run("斜体<&>", italic_red),
                      run("大号", big_underlined), run("同号", body_size), run("a\tb")})};
    RichParagraph indented = para({run("　　首行缩进。")});
    indented.first_line_indent_pt = 22;
    indented.align = ParagraphAlign::Justify;
    doc.body.append(indented);

    const Written w(doc);
    const auto ps = w.body().children("w:p");
    std::vector<pugi::xml_node> p(ps.begin(), ps.end());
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
    EXPECT_STREQ(r[2].child("w:rPr").child("w:color").attribute("w:val").value(), "C00000");
    EXPECT_EQ(text_of(r[2]), "斜体<&>");
    EXPECT_STREQ(r[3].child("w:rPr").child("w:sz").attribute("w:val").value(), "28");
    EXPECT_STREQ(r[3].child("w:rPr").child("w:u").attribute("w:val").value(), "single");
    EXPECT_FALSE(r[4].child("w:rPr")) << "the body's own size is not repeated";
    EXPECT_TRUE(r[5].child("w:tab"));
    EXPECT_EQ(text_of(r[5]), "ab");

    EXPECT_STREQ(p[4].child("w:pPr").child("w:ind").attribute("w:firstLine").value(), "440");
    EXPECT_STREQ(p[4].child("w:pPr").child("w:jc").attribute("w:val").value(), "both");

    // The template has all three heading styles.
    const pugi::xml_document styles = w.load("/word/styles.xml");
    EXPECT_TRUE(styles.select_node("//w:style[@w:styleId='Heading3']/w:name[@w:val='heading 3']"));
}

TEST(WriteRichDocx, EmptyDocumentGivesThePlaceholder) {
    const Written w{RichDocument{}};
    EXPECT_EQ(text_of(w.body()), "（未提取到文字）");
}
