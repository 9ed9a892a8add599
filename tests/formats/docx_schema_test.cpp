// The written package checked against the ECMA-376 transitional schemas (RELAX NG with jing,
// the packaging XML Schemas with xmllint), when those tools are installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "common/process.h"
#include "formats/docx/docx.h"
#include "formats/docx/zip_package.h"
#include "formats/rich_docx_sample.h"
#include "support/test_support.h"

using namespace lx;

namespace {

QString schema(const QString& relative) {
    return QDir(QStringLiteral(LX_SCHEMA_DIR)).filePath(relative);
}

void check(const QString& program, const QStringList& args) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ProcessResult r = run_process(program, args);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.std_out.toStdString() << r.std_err.toStdString();
}

void check_package(const QTemporaryDir& tmp, const QString& docx, bool jing, bool xmllint,
                   bool header_and_footer = false) {
    SCOPED_TRACE(docx.toStdString());
    const docx::ZipPackage package(docx);
    const QString unpacked = tmp.filePath(QFileInfo(docx).completeBaseName());
    auto unpack = [&](const QString& part) {
        const QString file = unpacked + part;
        lx::test::write_file(file, package.read_part(part));
        return file;
    };

    if (jing) {
        const struct {
            const char* part;
            const char* rnc;
        } parts[] = {
            {"/word/document.xml", "WordprocessingML_Main_Document.rnc"},
            {"/word/styles.xml", "WordprocessingML_Style_Definitions.rnc"},
            {"/word/settings.xml", "WordprocessingML_Document_Settings.rnc"},
            {"/word/fontTable.xml", "WordprocessingML_Font_Table.rnc"},
            {"/docProps/app.xml", "Shared_Extended_File_Properties.rnc"},
        };
        for (const auto& p : parts) {
            check("jing", {"-c", schema(QStringLiteral("rnc/") + p.rnc), unpack(p.part)});
        }
        if (header_and_footer) {
            check("jing",
                  {"-c", schema("rnc/WordprocessingML_Header.rnc"), unpack("/word/header1.xml")});
            check("jing",
                  {"-c", schema("rnc/WordprocessingML_Footer.rnc"), unpack("/word/footer1.xml")});
        }
    }
    if (xmllint) {
        check("xmllint", {"--noout", "--schema", schema("opc/opc-contentTypes.xsd"),
                          unpack("/[Content_Types].xml")});
        for (const char* rels : {"/_rels/.rels", "/word/_rels/document.xml.rels"}) {
            check("xmllint",
                  {"--noout", "--schema", schema("opc/opc-relationships.xsd"), unpack(rels)});
        }
        // Core properties import Dublin Core schemas from the web: check well-formedness only.
        check("xmllint", {"--noout", unpack("/docProps/core.xml")});
    }
}

}  // namespace

TEST(DocxSchema, WrittenPackageIsValid) {
    const bool jing = lx::test::have_tool("jing");
    const bool xmllint = lx::test::have_tool("xmllint");
    if (!jing && !xmllint) GTEST_SKIP() << "neither jing nor xmllint installed";

    QTemporaryDir tmp;
    const QString docx = tmp.filePath("out.docx");
    write_docx_file(docx, QStringLiteral("  第一行\t制表 <&>\n\n\x01最后一行  \n"));
    // The same parts with the heading styles in use.
    const QString headings = tmp.filePath("headings.docx");
    write_docx_paragraphs(headings, {{QStringLiteral("标题 <1>"), ParagraphKind::Heading1},
                                     {QStringLiteral("小节"), ParagraphKind::Heading2},
                                     {QStringLiteral("正文\t& body")},
                                     {QString(), ParagraphKind::Heading1}});
    check_package(tmp, docx, jing, xmllint);
    check_package(tmp, headings, jing, xmllint);
}

// Runs, three heading levels, tables with merged cells, pictures, header and footer parts.
TEST(DocxSchema, RichDocumentPackageIsValid) {
    const bool jing = lx::test::have_tool("jing");
    const bool xmllint = lx::test::have_tool("xmllint");
    if (!jing && !xmllint) GTEST_SKIP() << "neither jing nor xmllint installed";

    QTemporaryDir tmp;
    const QString docx = tmp.filePath("rich.docx");
    RichDocument doc = lx::test::rich_docx_sample(1);
    doc.page = PageSetup{842, 595, 40, 40, 50, 50};
    write_docx_document(docx, doc);
    check_package(tmp, docx, jing, xmllint, true);
    // Column sections, ended by a paragraph, by the paragraph after a table and by a picture,
    // a table's cells centred in their rows, a floating picture and a heading in the source's
    // look.
    const QString columns = tmp.filePath("columns.docx");
    qsizetype table = -1, picture = -1;
    for (qsizetype i = 0; i < doc.body.size(); ++i) {
        if (table < 0 && std::holds_alternative<RichTable>(doc.body[i])) table = i;
        if (picture < 0 && std::holds_alternative<Picture>(doc.body[i])) picture = i;
    }
    ASSERT_TRUE(table > 1 && picture > table);
    Picture floating = std::get<Picture>(doc.body[picture]);
    floating.float_x_pt = 400;
    for (TableRow& row : std::get<RichTable>(doc.body[table]).rows) {
        for (TableCell& cell : row.cells) cell.v_centre = true;
    }
    doc.body.insert(picture + 1, ColumnSection{3, 12});
    doc.body.insert(table + 1, ColumnSection{1});
    doc.body.insert(1, ColumnSection{2, 18});
    doc.body.insert(2, floating);  // before a paragraph
    ASSERT_TRUE(std::holds_alternative<RichParagraph>(doc.body[3]));
    std::get<RichParagraph>(doc.body[0]).source_look = true;
    write_docx_document(columns, doc);
    check_package(tmp, columns, jing, xmllint, true);
}
