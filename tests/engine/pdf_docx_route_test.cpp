// PDF to DOCX through the route: the paragraphs and headings of the text layer, and the
// paragraphs of a page read by OCR, reach the document.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "engine/routes.h"
#include "formats/docx/body_text.h"
#include "formats/docx/docx_package.h"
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
        // Page two is a scan: its text comes from Tesseract.
        {"pdf/typed_and_scanned.pdf", {"Page one 第一页", "FIRST PAGE ALPHA", "Page three 第三页"}},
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
        const FileResult r = convert_to_docx(ctx, SourceFile::at(data_path(c.pdf), out.path()));
        EXPECT_EQ(r.outcome, FileOutcome::Done);
        const QStringList got = marked_paragraphs(r.output);
        EXPECT_EQ(got.mid(0, c.paragraphs.size()), c.paragraphs) << got.join("\n").toStdString();
    }
}
