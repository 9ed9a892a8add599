#include "ocr/poppler_render.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/errors.h"
#include "formats/images/image.h"
#include "ocr/ocr_test_tools.h"
#include "ocr/page_render_limit.h"
#include "support/test_support.h"

using lx::render_pdf_page_to_png;
using lx::test::data_path;

namespace {

// One page per call into the given folder; past the last page (or in a PDF without pages)
// the list is empty. Poppler is found in POPLER_BIN or, without it, on the search path.
TEST(RenderPdfPageToPng, OnePagePerCallAndNothingPastTheEnd) {
    QTemporaryDir out;
    const QString scan = data_path(QStringLiteral("ocr/scan3.pdf"));
    for (const std::optional<QString>& bin :
         {std::optional<QString>(QStringLiteral("/usr/bin")), std::optional<QString>()}) {
        SCOPED_TRACE(bin.value_or(QStringLiteral("<search path>")).toStdString());
        const QStringList third = render_pdf_page_to_png(scan, 144, 3, out.path(), bin);
        ASSERT_EQ(third.size(), 1);
        EXPECT_EQ(QFileInfo(third[0]).absolutePath(), QDir(out.path()).absolutePath());
        const lx::Image page = lx::Image::open_file(third[0]);
        EXPECT_EQ(page.width(), 6 * 144);
        EXPECT_EQ(page.height(), 2 * 144);
        EXPECT_EQ(render_pdf_page_to_png(scan, 144, 4, out.path(), bin), QStringList());
    }
    EXPECT_EQ(render_pdf_page_to_png(data_path(QStringLiteral("ocr/no_pages.pdf")), 72, 1,
                                     out.path(), QStringLiteral("/usr/bin")),
              QStringList());
}

// pdftoppm asked for a 200-inch page at 200 DPI says "Bogus memory allocation size", writes a
// 1x1 image and exits 0; the check of the render's size makes that a page failure. pdfinfo's
// sizes are what pdftoppm lays out (the box without /UserUnit).
TEST(RenderPdfPageToPng, ARenderThatGaveUpIsAFailure) {
    QTemporaryDir out;
    const QString poster = out.filePath(QStringLiteral("poster.pdf"));
    lx::test::write_file(poster, lx::test::blank_page_pdf(14400, 14400, 10));
    const QList<QSizeF> sizes = lx::pdf_page_sizes_by_poppler(poster, QStringLiteral("/usr/bin"));
    ASSERT_EQ(sizes, QList<QSizeF>{QSizeF(14400, 14400)});
    const QStringList page = render_pdf_page_to_png(poster, 200, 1, out.path(), std::nullopt);
    ASSERT_EQ(page.size(), 1);
    const QSize got = lx::image_header_size(lx::test::read_file(page[0]));
    EXPECT_EQ(got, QSize(1, 1));
    EXPECT_EQ(lx::test::error_of(
                  [&] { lx::check_rendered_page(got, lx::rendered_page_size(sizes[0], 200)); }),
              QStringLiteral("页面渲染失败：得到 1×1 像素的图片，应约为 40001×40001 像素"));
    // Renders of the expected size pass, turned or not, and so does a page of a pixel or two.
    EXPECT_NO_THROW(lx::check_rendered_page({400, 100}, {401, 101}));
    EXPECT_NO_THROW(lx::check_rendered_page({100, 400}, {401, 101}));
    EXPECT_NO_THROW(lx::check_rendered_page({1, 1}, {2, 2}));
    EXPECT_THROW(lx::check_rendered_page({0, 0}, {2, 2}), lx::Error);
    EXPECT_THROW(lx::check_rendered_page({400, 40}, {401, 101}), lx::Error);
}

}  // namespace
