// The queue across a batch's PDFs: pages of the PDFs after the one in hand are started in
// batch order within the free slots, and handed to their own loop only when they are its pages.
#include "ocr/page_prefetch.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "ocr/ocr_test_tools.h"
#include "ocr/pdf_page_ocr.h"
#include "support/test_support.h"

namespace lx::test {
namespace {

TEST(PagePrefetch, StartsLaterPdfsInOrderAndHandsThemToTheirLoop) {
    QTemporaryDir tmp;
    const QString scan = data_path(QStringLiteral("ocr/scan5.pdf"));
    QStringList pdfs;
    for (const int page : {1, 2, 3}) {
        pdfs << tmp.filePath(QStringLiteral("p%1.pdf").arg(page));
        run_tool(QStringLiteral("qpdf"),
                 {scan, QStringLiteral("--pages"), scan, QString::number(page),
                  QStringLiteral("--"), pdfs.last()});
    }
    const QString text_pdf = data_path(QStringLiteral("pdf/three_pages.pdf"));
    QStringList asked;
    PagePrefetch prefetch(real_tools(), QStringLiteral("eng"), 200, [&](const QString& pdf) {
        asked << pdf;
        return pdf != text_pdf;
    });
    // In hand: a Word file; after it a text PDF (no OCR: nothing started) and the three scans.
    prefetch.begin_file(QString(), QStringList{text_pdf} + pdfs);
    prefetch.fill(2);
    EXPECT_EQ(prefetch.in_flight(), 2);
    EXPECT_EQ(asked, QStringList({text_pdf, pdfs[0], pdfs[1]}));

    // Another language or resolution is not the loop's: dropped, and the later ones with it
    // once their turn has passed.
    qsizetype started = -1;
    EXPECT_EQ(prefetch.take(pdfs[0], QStringLiteral("chi_sim"), 200, &started), nullptr);
    EXPECT_EQ(started, 0);
    prefetch.begin_file(pdfs[1], {pdfs[2]});
    std::unique_ptr<OrderedOcrQueue> queue =
        prefetch.take(pdfs[1], QStringLiteral("eng"), 200, &started);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(queue->take().trimmed(), QStringLiteral("PAGE TWO"));
    EXPECT_EQ(prefetch.in_flight(), 0);

    // The PDF in hand is never started ahead of its own loop; a cancel ends everything.
    prefetch.begin_file(pdfs[2], {});
    prefetch.fill(3);
    EXPECT_EQ(prefetch.in_flight(), 0);
    prefetch.begin_file(QString(), {pdfs[2]});
    prefetch.cancel();
    prefetch.fill(3);
    EXPECT_EQ(prefetch.in_flight(), 0);
}

}  // namespace
}  // namespace lx::test
