#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <functional>

#include "common/errors.h"
#include "formats/docx/docx.h"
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

// The engine hands the writer a fresh temporary path and moves the file into place itself: the
// writer writes that path and nothing else, and makes no folders.
TEST(WriteDocx, WritesExactlyThePathItIsGiven) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("报告.docx");
    write_file(path, "an older output");
    const QList<std::function<void(const QString&)>> writers = {
        [](const QString& p) { write_docx_file(p, QStringLiteral("第一行\n第二行")); },
        [](const QString& p) {
            write_docx_paragraphs(p, {{QStringLiteral("第一行")}, {QStringLiteral("第二行")}});
        },
        [](const QString& p) {
            RichDocument doc;
            for (const char* line : {"第一行", "第二行"}) {
                RichParagraph para;
                para.runs = {{QString::fromUtf8(line), {}, RunField::None}};
                doc.body.append(para);
            }
            write_docx_document(p, doc);
        },
    };
    for (const auto& write : writers) {
        write(path);
        EXPECT_EQ(read_docx_text(path), QStringLiteral("第一行\n第二行"));
        EXPECT_EQ(QDir(tmp.path())
                      .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList({"报告.docx"}));

        const QString elsewhere = tmp.filePath("新建/子目录/报告.docx");
        EXPECT_THROW(write(elsewhere), Error);
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("新建")));
    }
}

TEST(WriteDocx, FailureToWriteTheOutputIsReported) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("dir.docx");
    QDir().mkpath(path + "/inside");  // a folder cannot be written as a file
    EXPECT_THROW(write_docx_file(path, QStringLiteral("x")), Error);
    EXPECT_THROW(write_docx_document(path, RichDocument{}), Error);
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Headings get Word's built-in heading styles, the rest none; a text of nothing gives the
// placeholder as with lines.
TEST(WriteDocx, ParagraphsCarryTheirHeadingStyles) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("out.docx");
    write_docx_paragraphs(path, {{QStringLiteral("标题"), ParagraphKind::Heading1},
                                 {QStringLiteral("Section <1>"), ParagraphKind::Heading2},
                                 {QStringLiteral("正文\tbody & more")},
                                 {QString(), ParagraphKind::Heading2}});
    pugi::xml_document doc;
    const QByteArray xml = part_of(path, "/word/document.xml");
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    QStringList styles;
    for (pugi::xml_node p : doc.document_element().child("w:body").children("w:p")) {
        styles.append(p.child("w:pPr").child("w:pStyle").attribute("w:val").value());
    }
    EXPECT_EQ(styles, QStringList({"Heading1", "Heading2", "", "Heading2"}));
    EXPECT_EQ(stored_paragraphs(path),
              QStringList({"标题", "Section <1>", "正文\tbody & more", ""}));

    pugi::xml_document style_part;
    const QByteArray style_xml = part_of(path, "/word/styles.xml");
    ASSERT_TRUE(style_part.load_buffer(style_xml.constData(), size_t(style_xml.size())));
    for (const auto& [id, name] : {std::pair{"Heading1", "heading 1"}, {"Heading2", "heading 2"}}) {
        SCOPED_TRACE(id);
        pugi::xml_node found;
        for (pugi::xml_node s : style_part.document_element().children("w:style")) {
            if (std::string_view(s.attribute("w:styleId").value()) == id) found = s;
        }
        EXPECT_STREQ(found.child("w:name").attribute("w:val").value(), name);
        EXPECT_STREQ(found.child("w:basedOn").attribute("w:val").value(), "Normal");
    }

    write_docx_paragraphs(path, {});
    EXPECT_EQ(stored_paragraphs(path), QStringList({"（未提取到文字）"}));
}
