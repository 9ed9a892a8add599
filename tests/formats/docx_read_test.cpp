#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "docx_test_package.h"
#include "formats/docx/docx.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::corpus_path;
using lx::test::data_path;
using lx::test::read_file;
using lx::test::write_file;
using lx::test::write_package;
using lx::test::write_simple_docx;

TEST(ReadDocx, ParagraphRuleDropsTrailingSpaceAndOnlyTheFirstIndent) {
    // Made by LibreOffice: empty, "　　第一段", "第二段  ", empty, "　　第三段", empty.
    EXPECT_EQ(read_docx_text(data_path("docx/paragraphs.docx")),
              QStringLiteral("第一段\n第二段\n\n　　第三段"));
}

TEST(ReadDocx, LibreOfficeDocumentGivesWhatAReaderSees) {
    // Tab, line break, table, hyperlink and field results are text; pictures are not.
    EXPECT_EQ(read_docx_text(data_path("docx/rich.docx")),
              QStringLiteral("中文段落：你好，世界。\n甲\t乙\n丙\n表格内文字\t不应读出\n"
                             "请访问示例网站。\n"
                             "作者：张三，页码 1\n图片结束"));
}

TEST(ReadDocx, EveryWordFileOfTheCorpusReads) {
    const QStringList names = QDir(corpus_path("docx")).entryList({"*.docx"});
    ASSERT_GE(names.size(), 10);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(read_docx_text(corpus_path("docx/" + name)));
    }
    struct Known {
        const char* name;
        QString text;
    };
    const Known known[] = {
        {"test.docx", QStringLiteral("python-docx was here!\npython-docx was here too!")},
        {"doc-word-default-blank.docx", QString()},
        // Tables read in their place; a one-cell table holding a nested table is one row, so
        // one line.
        {"blk-paras-and-tables.docx",
         QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n"
                        "Text before Table Between Text after\n"
                        "Donec semper facilisis metus finibus malesuada.")},
        // Hyperlinks split over several runs read whole.
        {"par-hyperlinks.docx",
         QStringLiteral("No hyperlinks\nOne awesome hyperlink.\n"
                        "Three hyperlinks: the first one here, the second one, and the third.")},
        // Tab stop definitions in the paragraph properties are not tabs.
        {"tab-stops.docx",
         QStringLiteral("Default\t\ttab\tstops\nAssigned\tLeft\tcenter\tright\n\t-0.5\t\t0.5")},
        // Header and footer text is not body text.
        {"hdr-header-footer.docx",
         QStringLiteral("section with header\n\nsection without header of its own.")},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(read_docx_text(corpus_path(QStringLiteral("docx/") + k.name)), k.text);
    }
}

TEST(ReadDocx, RunContentTable) {
    const QString mc =
        QStringLiteral(R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")");
    struct Case {
        const char* name;
        QString body;
        QString text;
    };
    const Case cases[] = {
        {"white-space-only run kept",
         R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r>)"
         R"(<w:r><w:t>b</w:t></w:r></w:p>)",
         "a b"},
        {"tabs, breaks and hyphens",
         R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:ptab w:relativeTo="margin" )"
         R"(w:alignment="left" w:leader="none"/><w:t>c</w:t><w:br/><w:t>d</w:t><w:cr/>)"
         R"(<w:t>e</w:t><w:noBreakHyphen/><w:t>f</w:t><w:softHyphen/><w:t>g</w:t></w:r></w:p>)",
         "a\tb\tc\nd\ne-fg"},
        {"tab stops are not tabs",
         R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>)"
         R"(<w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>)",
         "x"},
        {"complex field shows its result, not its instruction",
         R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText>)"
         R"(</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r>)"
         R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)",
         "7"},
        {"simple field result",
         R"(<w:p><w:fldSimple w:instr=" PAGE "><w:r><w:t>8</w:t></w:r></w:fldSimple></w:p>)", "8"},
        {"tracked changes: insertions and moves in, deletions out",
         R"(<w:p><w:ins w:id="1" w:author="a"><w:r><w:t>new</w:t></w:r></w:ins>)"
         R"(<w:del w:id="2" w:author="a"><w:r><w:delText>old</w:delText></w:r></w:del>)"
         R"(<w:moveFrom w:id="3" w:author="a"><w:r><w:t>gone</w:t></w:r></w:moveFrom>)"
         R"(<w:moveTo w:id="4" w:author="a"><w:r><w:t>+moved</w:t></w:r></w:moveTo></w:p>)",
         "new+moved"},
        {"hyperlink, smart tag, inline content control, custom XML",
         R"(<w:p><w:hyperlink w:anchor="x"><w:r><w:t>1</w:t></w:r></w:hyperlink>)"
         R"(<w:smartTag w:uri="u" w:element="e"><w:r><w:t>2</w:t></w:r></w:smartTag>)"
         R"(<w:sdt><w:sdtPr><w:alias w:val="hidden"/></w:sdtPr><w:sdtContent><w:r><w:t>3</w:t>)"
         R"(</w:r></w:sdtContent></w:sdt><w:customXml w:element="e"><w:r><w:t>4</w:t></w:r>)"
         R"(</w:customXml></w:p>)",
         "1234"},
        {"a text box follows its paragraph, read once from alternate content",
         QStringLiteral(R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><mc:AlternateContent %1>)"
                        R"(<mc:Choice Requires="wps"><w:drawing><w:txbxContent><w:p><w:r>)"
                        R"(<w:t>box</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice>)"
                        R"(<mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r>)"
                        R"(</w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent>)"
                        R"(</w:r><w:r><w:t>b</w:t></w:r></w:p>)")
             .arg(mc),
         "ab\nbox"},
        {"alternate content takes the fallback",
         QStringLiteral(R"(<w:p><mc:AlternateContent %1><mc:Choice Requires="w14"><w:r>)"
                        R"(<w:t>choice</w:t></w:r></mc:Choice><mc:Fallback><w:r>)"
                        R"(<w:t>fallback</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>)")
             .arg(mc),
         "fallback"},
        {"ruby shows its base, not the guide",
         R"(<w:p><w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>hàn</w:t></w:r></w:rt>)"
         R"(<w:rubyBase><w:r><w:t>汉</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>)",
         "汉"},
        {"a t of another vocabulary is not text",
         R"(<w:p><w:r><o:t xmlns:o="urn:other">no</o:t><w:t>yes</w:t></w:r></w:p>)", "yes"},
        {"character references and CDATA",
         R"(<w:p><w:r><w:t>&lt;&amp;&#x4E2D;&#20013;&quot;&apos;&gt;<![CDATA[<x>]]></w:t></w:r></w:p>)",
         "<&中中\"'><x>"},
        {"a bad character reference loses only its character",
         R"(<w:p><w:r><w:t>a&#0;b&#xD800;c&#x110000;d&#99999999999;e&#1;f</w:t></w:r></w:p>)",
         "abcdef"},
        {"an ampersand that starts no reference stays",
         R"(<w:p><w:r><w:t>R&D &unknown; &#xZZ;</w:t></w:r></w:p>)", "R&D &unknown; &#xZZ;"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("case.docx");
        write_simple_docx(path, c.body);
        EXPECT_EQ(read_docx_text(path), c.text);
    }
}

TEST(ReadDocx, LibreOfficeTablesAndContentControls) {
    // A table of contents in a block content control, a 3×3 table with a two-paragraph cell and a
    // nested table, and an inline content control. Each row is one line: cells by tabs, what a
    // cell holds by spaces.
    EXPECT_EQ(read_docx_text(data_path("docx/tables.docx")),
              QStringLiteral("目录\n第一章 概述\t1\n第一章 概述\n表格之前的段落。\n"
                             "姓名\t语文\t数学\n"
                             "张三\t九十\t八十五 （补考）\n"
                             "李四\t甲 乙 丙 丁\t七十\n"
                             "表格之后的段落，内容控件里的文字。"));
}

TEST(ReadDocx, BlockContentTable) {
    const QString mc =
        QStringLiteral(R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")");
    auto cell = [](const char* text) {
        return QStringLiteral("<w:tc><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:tc>").arg(text);
    };
    struct Case {
        const char* name;
        QString body;
        QString text;
    };
    const Case cases[] = {
        {"a table reads row by row in its place; empty paragraphs between stay",
         "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:trPr/>" +
             cell("a") + cell("b") + "</w:tr><w:tr>" + cell("c") +
             "<w:tc><w:tcPr/><w:p/></w:tc></w:tr></w:tbl><w:p/><w:p><w:r><w:t>two</w:t></w:r></w:p>"
             "<w:sectPr/>",
         "one\na\tb\nc\t\n\ntwo"},
        {"a cell's trailing empty paragraphs add nothing",
         "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p><w:p/><w:p/></w:tc>" + cell("y") +
             "</w:tr></w:tbl>",
         "x\ty"},
        {"block content control and custom XML",
         "<w:sdt><w:sdtPr><w:alias w:val=\"隐藏\"/><w:placeholder><w:docPart w:val=\"p\"/>"
         "</w:placeholder></w:sdtPr><w:sdtContent><w:p><w:r><w:t>封面</w:t></w:r></w:p>"
         "</w:sdtContent></w:sdt><w:customXml w:element=\"e\"><w:customXmlPr/><w:p><w:r>"
         "<w:t>自定义</w:t></w:r></w:p></w:customXml>",
         "封面\n自定义"},
        {"rows and cells inside content controls",
         "<w:tbl><w:sdt><w:sdtContent><w:tr>" + cell("r1") + "<w:sdt><w:sdtContent>" + cell("c2") +
             "</w:sdtContent></w:sdt></w:tr></w:sdtContent></w:sdt><w:customXml><w:tr>" +
             cell("r2") + "</w:tr></w:customXml></w:tbl>",
         "r1\tc2\nr2"},
        {"a table inside a content control inside a cell",
         "<w:tbl><w:tr><w:tc><w:sdt><w:sdtContent><w:tbl><w:tr>" + cell("in") + cell("ner") +
             "</w:tr></w:tbl></w:sdtContent></w:sdt><w:p/></w:tc>" + cell("out") +
             "</w:tr></w:tbl>",
         "in ner\tout"},
        {"block alternate content takes one branch",
         QStringLiteral("<mc:AlternateContent %1><mc:Choice Requires=\"w14\"><w:p><w:r>"
                        "<w:t>choice</w:t></w:r></w:p></mc:Choice><mc:Fallback><w:p><w:r>"
                        "<w:t>fallback</w:t></w:r></w:p></mc:Fallback></mc:AlternateContent>")
             .arg(mc),
         "fallback"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("case.docx");
        write_simple_docx(path, c.body);
        EXPECT_EQ(read_docx_text(path), c.text);
    }
}

TEST(ReadDocx, AnyPrefixAndMainPartFoundThroughRelationships) {
    const QString w = QString::fromLatin1(lx::test::kWordNsUri);
    struct Case {
        const char* name;
        QString main_part;
        QString xml;
    };
    const Case cases[] = {
        {"other prefix", "word/document.xml",
         QStringLiteral(R"(<x:document xmlns:x="%1"><x:body><x:p><x:r><x:t>文字</x:t></x:r></x:p>)"
                        R"(</x:body></x:document>)")
             .arg(w)},
        {"default namespace", "word/document.xml",
         QStringLiteral(R"(<document xmlns="%1"><body><p><r><t>文字</t></r></p></body></document>)")
             .arg(w)},
        {"prefixes declared and rebound inside", "word/document.xml",
         QStringLiteral(R"(<w:document xmlns:w="%1"><w:body><w:p xmlns:w="urn:other"><w:r>)"
                        R"(<w:t>不是</w:t></w:r></w:p><q:p xmlns:q="%1"><q:r><q:t>文字</q:t></q:r>)"
                        R"(</q:p></w:body></w:document>)")
             .arg(w)},
        {"strict namespace", "word/document.xml",
         QStringLiteral(R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main">)"
                        R"(<w:body><w:p><w:r><w:t>文字</w:t></w:r></w:p></w:body></w:document>)")},
        {"main part elsewhere", "/content/主文档.xml",
         QStringLiteral(R"(<w:document xmlns:w="%1"><w:body><w:p><w:r><w:t>文字</w:t></w:r>)"
                        R"(</w:p></w:body></w:document>)")
             .arg(w)},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("case.docx");
        QString entry = c.main_part;
        if (entry.startsWith('/')) entry.remove(0, 1);
        write_package(
            path, {{"_rels/.rels", lx::test::package_rels(c.main_part)}, {entry, c.xml.toUtf8()}});
        EXPECT_EQ(read_docx_text(path), QStringLiteral("文字"));
    }
}

TEST(ReadDocx, BadInputFailsWithAReadableMessage) {
    QTemporaryDir tmp;
    const QByteArray rich = read_file(data_path("docx/rich.docx"));
    const QByteArray rels = lx::test::package_rels("word/document.xml");
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* message_part;
    };
    const Case cases[] = {
        {"missing file", [](const QString&) {}, "不存在"},
        {"not a zip", [](const QString& p) { write_file(p, "plain text, not a package"); },
         "不是 ZIP"},
        {"empty file", [](const QString& p) { write_file(p, ""); }, ""},
        {"encrypted document (compound file)",
         [](const QString& p) {
             write_file(p, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, 0));
         },
         "加密"},
        {"truncated zip", [&](const QString& p) { write_file(p, rich.left(rich.size() / 2)); }, ""},
        {"no package relationships",
         [&](const QString& p) {
             write_package(p, {{"word/document.xml", lx::test::document_with_body("")}});
         },
         "_rels/.rels"},
        {"main part missing",
         [&](const QString& p) {
             write_package(p, {{"_rels/.rels", rels}});
         },
         "word/document.xml"},
        {"main part not XML",
         [&](const QString& p) {
             write_package(p, {{"_rels/.rels", rels}, {"word/document.xml", "<w:document"}});
         },
         "word/document.xml"},
        {"main part of a spreadsheet",
         [&](const QString& p) {
             write_package(
                 p, {{"_rels/.rels", rels},
                     {"word/document.xml", R"(<workbook xmlns="http://schemas.openxmlformats.org/)"
                                           R"(spreadsheetml/2006/main"/>)"}});
         },
         "不是 Word 文档"},
        {"w prefix bound elsewhere",
         [&](const QString& p) {
             write_package(p, {{"_rels/.rels", rels},
                               {"word/document.xml",
                                R"(<w:document xmlns:w="urn:not-word"><w:body/></w:document>)"}});
         },
         "不是 Word 文档"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QString::fromUtf8(c.name) + ".docx");
        c.make(path);
        try {
            read_docx_text(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message_part)))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}
