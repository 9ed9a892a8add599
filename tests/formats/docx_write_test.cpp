#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "formats/docx.h"
#include "formats/docx/body_text.h"
#include "formats/docx/default_style.h"
#include "formats/docx/docx_package.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::read_file;
using lx::test::write_file;

namespace {

QByteArray part_of(const QString& docx, const QString& part) {
    return docx::ZipPackage(docx).read_part(part);
}

// The paragraphs exactly as stored, white space and all.
QStringList stored_paragraphs(const QString& docx) {
    return docx::body_paragraph_texts(part_of(docx, "/word/document.xml"), "document.xml");
}

pugi::xml_node normal_run_properties(const pugi::xml_document& styles) {
    for (pugi::xml_node s : styles.document_element().children("w:style")) {
        if (std::string_view(s.attribute("w:styleId").value()) == "Normal") return s.child("w:rPr");
    }
    return {};
}

}  // namespace

TEST(WriteDocx, OneParagraphPerLineWithExactText) {
    struct Case {
        const char* name;
        QString text;
        QStringList paragraphs;
    };
    const Case cases[] = {
        {"empty text gives the placeholder", "", {"（未提取到文字）"}},
        {"a single LF is one empty paragraph", "\n", {""}},
        {"three spaces stay", "   ", {"   "}},
        {"a final line break adds nothing", "a\nb\n", {"a", "b"}},
        {"every boundary of the line rule",
         "a\r\n\r\nb\vc\x0c"
         "d\u2028e",
         {"a", "", "b", "c", "d", "e"}},
        {"indents, tabs and trailing spaces",
         "\u3000\u3000缩进\t制表  ",
         {"\u3000\u3000缩进\t制表  "}},
        {"XML specials are escaped", "<a href=\"x\">&amp;'</a>", {"<a href=\"x\">&amp;'</a>"}},
        {"controls XML cannot hold are dropped",
         QStringLiteral("a\x01"
                        "b\x1f"
                        "c\uFFFE"
                        "d\uFFFF") +
             QChar(0xD800) + "e",
         {"abcde"}},
        {"characters outside the BMP", "\U0001F600 𠀀", {"\U0001F600 𠀀"}},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("out.docx");
        write_docx_file(path, c.text);
        EXPECT_EQ(stored_paragraphs(path), c.paragraphs);
    }
}

TEST(WriteDocx, ParagraphsCarryNoStyleAndKeepTheirSpaces) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("out.docx");
    write_docx_file(path, QStringLiteral(" a\tb \n\nc"));
    pugi::xml_document doc;
    const QByteArray xml = part_of(path, "/word/document.xml");
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node body = doc.document_element().child("w:body");
    int paragraphs = 0;
    for (pugi::xml_node p : body.children("w:p")) {
        ++paragraphs;
        EXPECT_FALSE(p.child("w:pPr"));
        for (pugi::xml_node t : p.child("w:r").children("w:t")) {
            EXPECT_STREQ(t.attribute("xml:space").value(), "preserve");
        }
    }
    EXPECT_EQ(paragraphs, 3);
    EXPECT_EQ(std::string_view(body.last_child().name()), "w:sectPr");
    EXPECT_TRUE(body.first_child().child("w:r").child("w:tab"));
}

TEST(WriteDocx, NormalStyleGetsTheCjkFontAndElevenPoints) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("out.docx");
    write_docx_file(path, QStringLiteral("x"));
    pugi::xml_document styles;
    const QByteArray xml = part_of(path, "/word/styles.xml");
    ASSERT_TRUE(styles.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node rpr = normal_run_properties(styles);
    ASSERT_TRUE(rpr);
    const pugi::xml_node fonts = rpr.child("w:rFonts");
    for (const char* attr : {"w:ascii", "w:hAnsi", "w:eastAsia"}) {
        SCOPED_TRACE(attr);
        EXPECT_STREQ(fonts.attribute(attr).value(), "微软雅黑");
    }
    EXPECT_STREQ(rpr.child("w:sz").attribute("w:val").value(), "22");
    EXPECT_EQ(std::string_view(rpr.first_child().name()), "w:rFonts");  // schema order
}

TEST(WriteDocx, DefaultStyleWithoutNormalChangesNothing) {
    docx::DocxDocument document;
    pugi::xml_node styles = document.styles().document_element();
    for (pugi::xml_node s : styles.children("w:style")) {
        if (std::string_view(s.attribute("w:styleId").value()) == "Normal") {
            styles.remove_child(s);
            break;
        }
    }
    std::ostringstream before, after;
    document.styles().save(before);
    apply_docx_default_style(document);
    document.styles().save(after);
    EXPECT_EQ(before.str(), after.str());
}

TEST(WriteDocx, SavesThroughATemporaryFileAndReplacesTheOutput) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("新建/子目录/报告.docx");
    // A file named like a temporary one is not this writer's: it stays as it is.
    const QString other = path + ".tmp";
    write_file(other, "someone else's file");
    write_file(path, "an older output");
    write_docx_file(path, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(read_file(other), "someone else's file");
    EXPECT_EQ(read_docx_text(path), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"报告.docx", "报告.docx.tmp"}));
}

TEST(WriteDocx, FailureToReplaceTheOutputIsReported) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("dir.docx");
    QDir().mkpath(path + "/inside");  // a non-empty folder cannot be replaced by a file
    EXPECT_THROW(write_docx_file(path, QStringLiteral("x")), Error);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
