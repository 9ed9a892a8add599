#include "ocr/poppler_render.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ocr/image.h"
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

}  // namespace
