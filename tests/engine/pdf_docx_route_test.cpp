// PDF to DOCX through the route: the paragraphs and headings of the text layer, and the
// paragraphs of a page read by OCR, reach the document.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "engine/routes.h"
#include "formats/docx/body_text.h"
#include "formats/docx/docx_package.h"
#include "formats/images/image.h"
#include "formats/images/image_pdf.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using namespace lx::test;

namespace {

// The body paragraphs of a DOCX, a heading marked "# " or "## " by its style.
QStringList marked_paragraphs(const QString& docx) {
    const QByteArray xml = docx::ZipPackage(docx).read_part("/word/document.xml");
    const QStringList texts = docx::body_paragraph_texts(xml, "document.xml");
    static const QRegularExpression paragraph(QStringLiteral("<w:p[ >/]"));
    static const QRegularExpression style(
        QStringLiteral(R"re(^<w:p><w:pPr><w:pStyle w:val="Heading(\d)")re"));
    QStringList out;
    const QString all = QString::fromUtf8(xml);
    qsizetype i = 0;
    for (const QRegularExpressionMatch& m : paragraph.globalMatch(all)) {
        const QRegularExpressionMatch s = style.match(QStringView(all).sliced(m.capturedStart()));
        const QString mark = s.hasMatch() ? QString(s.captured(1).toInt(), '#') + ' ' : QString();
        out.append(mark + texts.value(i++));
    }
    return out;
}

}  // namespace

TEST(PdfDocxRoute, ParagraphsAndHeadingsReachTheDocument) {
    ASSERT_TRUE(discover_tools().tesseract.has_value()) << "the tests need the real Tesseract";
    const struct {
        const char* pdf;
        QStringList paragraphs;
    } cases[] = {
        {"paragraphs/english.pdf",
         {"# Converting Documents",
          "A batch converter turns a pile of documents into the format the user needs, one file "
          "after another, and writes a line to its log for every file it finishes, skips or "
          "cannot read.",
          "Pages without a text layer are rendered to pictures first and then recognised by the "
          "OCR engine, page by page, so that a scanned contract becomes text that can be "
          "searched and edited.",
          "## Reading Order"}},
        // Page two is a scan: its text comes from Tesseract, set far larger than the typed
        // pages' text, so a heading.
        {"pdf/typed_and_scanned.pdf",
         {"Page one 第一页", "# FIRST PAGE ALPHA", "Page three 第三页"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf);
        QTemporaryDir out;
        QStringList log;
        BatchPlan plan;
        plan.tools = discover_tools();
        plan.ocr_lang = QStringLiteral("eng");
        RouteContext ctx(plan);
        ctx.log_sink = [&log](const QString& line) { log.append(line); };
        const FileResult r =
            convert_to_docx(ctx, SourceFile::at(classify_source(data_path(c.pdf)), out.path()));
        EXPECT_EQ(r.outcome, FileOutcome::Done);
        const QStringList got = marked_paragraphs(r.output);
        EXPECT_EQ(got.mid(0, c.paragraphs.size()), c.paragraphs) << got.join("\n").toStdString();
    }
}

// A PDF of pictures only, where OCR finds no text either, keeps its pictures and says so; a
// PDF with tables gives Word tables, and its text output keeps each row on one line.
TEST(PdfDocxRoute, PicturesOnlyAndTables) {
    ASSERT_TRUE(discover_tools().tesseract.has_value()) << "the tests need the real Tesseract";
    QTemporaryDir out;
    QStringList log;
    BatchPlan plan;
    plan.tools = discover_tools();
    plan.ocr_lang = QStringLiteral("eng");
    RouteContext ctx(plan);
    ctx.log_sink = [&log](const QString& line) { log.append(line); };
    const auto at = [&](const QString& pdf, const QString& base) {
        SourceFile file = SourceFile::at(classify_source(pdf), out.path());
        file.base = base;
        return file;
    };
    EXPECT_EQ(convert_to_docx(ctx, at(corpus_path("pdf/grayscale-image.pdf"), "pic")).outcome,
              FileOutcome::Done);
    EXPECT_TRUE(log.contains(QStringLiteral("[WARN] grayscale-image.pdf 未识别到文字，仅保留图片")))
        << log.join('\n').toStdString();
    const QByteArray pictures =
        docx::ZipPackage(out.filePath("pic.docx")).read_part("/word/document.xml");
    EXPECT_EQ(pictures.count("<w:drawing>"), 1);

    EXPECT_EQ(convert_to_docx(ctx, at(data_path("rich/tables.pdf"), "tables")).outcome,
              FileOutcome::Done);
    const QByteArray tables =
        docx::ZipPackage(out.filePath("tables.docx")).read_part("/word/document.xml");
    EXPECT_EQ(tables.count("<w:tbl>"), 2);
    EXPECT_EQ(convert_to_txt(ctx, at(data_path("rich/tables.pdf"), "tables")).outcome,
              FileOutcome::Done);
    const QString text = QString::fromUtf8(read_file(out.filePath("tables.txt")));
    for (const char* row :
         {"季度\t收入\t支出\t利润\n", "第三季度\t310\n", "Wang Fang\tRoom 118\t6118\n"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(row))) << row << "\n" << text.toStdString();
    }
}

// A scanned page read by OCR gets the heading and paragraph rules of a typed one from the
// lines Tesseract measured: the scan of english.pdf keeps its two heading levels and its
// paragraphs.
TEST(PdfDocxRoute, ScannedPagesGetHeadingsAndParagraphs) {
    ASSERT_TRUE(discover_tools().tesseract.has_value()) << "the tests need the real Tesseract";
    QTemporaryDir out;
    const QString png = data_path("paragraphs/english_scan.png");
    const QString pdf = out.filePath("scan.pdf");
    write_image_pdf(read_file(png), Image::open_file_pages(png), {}, pdf);
    BatchPlan plan;
    plan.tools = discover_tools();
    plan.ocr_lang = QStringLiteral("eng");
    RouteContext ctx(plan);
    ASSERT_EQ(convert_to_docx(ctx, SourceFile::at(classify_source(pdf), out.path())).outcome,
              FileOutcome::Done);
    const QStringList got = marked_paragraphs(out.filePath("scan.docx"));
    QStringList headings;
    for (const QString& p : got) {
        if (p.startsWith('#')) headings.append(p);
    }
    EXPECT_EQ(headings, (QStringList{"# Converting Documents", "## Reading Order"}))
        << got.join("\n").toStdString();
    // english.pdf holds seven paragraphs, headings included; Tesseract's line boxes end less
    // evenly than glyphs, which may cut one paragraph once (one per line would give 17).
    EXPECT_GE(got.size(), 7);
    EXPECT_LE(got.size(), 8) << got.join("\n").toStdString();
}
