// The text of a PDF as the TXT and DOCX routes acquire it, with the real readers, MuPDF,
// Poppler and Tesseract: damaged page trees, unreadable pages, scanned pages inside a typed
// PDF, and the log lines that tell the user about each.
#include <gtest/gtest.h>
#include <tuple>

#include "common/text.h"
#include "engine/pdf_reading.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using namespace lx::test;

namespace {

QStringList nonblank_lines(const QString& text) {
    QStringList lines;
    for (const QString& line : split_lines(text)) {
        if (!is_blank(line)) lines.append(trim_ws(line));
    }
    return lines;
}

// A route context with the tools found here, whose log lines are kept in lines.
RouteContext logging_to(QStringList& lines, int dpi) {
    BatchPlan plan;
    plan.tools = discover_tools();
    plan.ocr_lang = QStringLiteral("eng");
    plan.dpi = dpi;
    RouteContext ctx(plan);
    ctx.log_sink = [&lines](const QString& line) { lines.append(line); };
    return ctx;
}

TEST(PdfAcquisition, EveryPageOnceWithUnreadablePagesNamed) {
    ASSERT_TRUE(discover_tools().tesseract.has_value()) << "the tests need the real Tesseract";
    const QStringList all = {"Page one 第一页", "Page two 第二页", "Page three 第三页"};
    struct Case {
        const char* file;
        QStringList lines;
        QStringList log;
    };
    const Case cases[] = {
        {"three_pages.pdf", all, {}},
        {"huge_count.pdf", all, {}},
        {"count_too_big.pdf", all, {}},
        {"kids_cycle.pdf", all, {}},
        {"page_twice.pdf", all, {}},
        {"bad_page.pdf",
         {"Page one 第一页", "Page three 第三页"},
         {QStringLiteral("[WARN] bad_page.pdf 第 2 页无法读取：页面对象缺失或类型错误")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QStringList log;
        const RouteContext ctx = logging_to(log, 100);
        const QString pdf = data_path(QStringLiteral("pdf/") + c.file);
        const PdfTextResult got = acquire_pdf_text(ctx, pdf);
        EXPECT_EQ(nonblank_lines(got.text), c.lines) << got.text.toStdString();
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(got.stopped);
    }
}

// A scanned page inside a typed PDF is read by OCR in its place; a page with neither text nor
// picture stays empty and is not sent to Tesseract.
TEST(PdfAcquisition, ScannedPagesOfATypedPdfAreOcrdInPlace) {
    ASSERT_TRUE(discover_tools().tesseract.has_value());
    QStringList log;
    RouteContext ctx = logging_to(log, 200);
    // The status names the page among the document's: "OCR 第 1/1 页，共 4 页".
    QList<std::tuple<int, int, int>> waited;
    ctx.on_ocr_page = [&](int k, int count, int page_count) {
        waited.append({k, count, page_count});
    };
    const QString pdf = data_path(QStringLiteral("pdf/typed_and_scanned.pdf"));
    const PdfTextResult got = acquire_pdf_text(ctx, pdf);
    EXPECT_EQ(got.text,
              QStringLiteral("Page one 第一页\n\n\nFIRST PAGE ALPHA\n\nPage three 第三页\n"));
    EXPECT_EQ(log,
              QStringList{QStringLiteral("[INFO] typed_and_scanned.pdf：1 页无文本层，已 OCR")});
    EXPECT_EQ(got.pages_done, 4);
    EXPECT_EQ(got.page_count, 4);
    EXPECT_EQ(waited, (QList<std::tuple<int, int, int>>{{1, 1, 4}}));
}

}  // namespace
