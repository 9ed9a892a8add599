// Image files as PDF pages: JPEG and PNG data kept as stored, every other image lossless in its
// own colour form, pages shown upright and sized from the image's resolution or fitted into A4.
// Read back with Poppler's pdfimages, pdfinfo and pdftoppm.
#include "formats/images/image_pdf.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "formats/images/image.h"
#include "support/test_support.h"

using lx::Image;
using lx::test::data_path;
using lx::test::read_file;
using lx::test::run_tool;

namespace {

QString ocr_data(const QString& name) {
    return data_path(QStringLiteral("ocr/") + name);
}

// The image file written as a PDF without a text layer, at dir/<name>.pdf.
QString image_pdf(const QTemporaryDir& dir, const QString& path) {
    const QString out = dir.filePath(QFileInfo(path).fileName() + ".pdf");
    lx::write_image_pdf(read_file(path), Image::open_file_pages(path), {}, out);
    return out;
}

// pdfimages -list rows as "width height color comp bpc enc", the page number first.
QStringList images_of(const QString& pdf) {
    QStringList rows;
    for (const QString& line :
         QString::fromUtf8(run_tool("pdfimages", {"-list", pdf})).split('\n')) {
        const QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        if (cells.size() < 10 || !cells[0].front().isDigit()) continue;
        rows << (cells.mid(0, 1) + cells.mid(2, 1) + cells.mid(3, 6)).join(' ');
    }
    return rows;
}

QSizeF page_size(const QString& pdf) {
    const QRegularExpressionMatch m = QRegularExpression("Page size: +([\\d.]+) x ([\\d.]+) pts")
                                          .match(QString::fromUtf8(run_tool("pdfinfo", {pdf})));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

constexpr double kA4Wide = 841.89;

TEST(ImagePdf, EachImageKeepsItsFormAndGetsItsPageSize) {
    struct Case {
        const char* file;
        QStringList images;  // page, type, width height color comp bpc enc
        double width, height;
    };
    const double flat = kA4Wide * 60 / 260;  // 260 x 60 pixels fitted into A4 lying
    const Case cases[] = {
        {"format.jpg", {"1 image 260 60 gray 1 8 jpeg"}, kA4Wide, flat},
        {"cmyk200.jpg", {"1 image 260 60 cmyk 4 8 jpeg"}, 93.6, 21.6},        // 200 dpi
        {"photo72.jpg", {"1 image 800 600 rgb 3 8 jpeg"}, 793.701, 595.276},  // 72 dpi: A4
        {"exif_rotated.jpg", {"1 image 60 260 gray 1 8 jpeg"}, kA4Wide, flat},
        {"exif_rotated.png", {"1 image 60 260 rgb 3 8 image"}, kA4Wide, flat},
        {"exif_rotated.webp", {"1 image 260 60 rgb 3 8 image"}, kA4Wide, flat},
        {"dpi300.png", {"1 image 260 60 rgb 3 8 image"}, 62.4, 14.4},
        {"mode_1.png", {"1 image 260 60 gray 1 1 image"}, kA4Wide, flat},
        {"mode_p.png", {"1 image 260 60 index 1 8 image"}, kA4Wide, flat},
        {"mode_l.png", {"1 image 260 60 gray 1 8 image"}, kA4Wide, flat},
        {"mode_16.tif", {"1 image 260 60 gray 1 16 image"}, kA4Wide, flat},
        {"mode_rgba.png",
         {"1 image 260 60 rgb 3 8 image", "1 smask 260 60 gray 1 8 image"},
         kA4Wide,
         flat},
        {"format.bmp", {"1 image 260 60 rgb 3 8 image"}, kA4Wide, flat},
        {"pages3.tif",
         {"1 image 300 60 gray 1 8 image", "2 image 300 60 gray 1 8 image",
          "3 image 300 60 gray 1 8 image"},
         kA4Wide,
         kA4Wide * 60 / 300},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf = image_pdf(dir, ocr_data(c.file));
        EXPECT_EQ(images_of(pdf), c.images);
        const QSizeF size = page_size(pdf);
        EXPECT_NEAR(size.width(), c.width, 0.01);
        EXPECT_NEAR(size.height(), c.height, 0.01);
    }
}

// A JPEG comes back out of the PDF byte for byte; the other images pixel for pixel.
TEST(ImagePdf, JpegBytesAndOtherPixelsAreKept) {
    QTemporaryDir dir;
    for (const char* file : {"format.jpg", "cmyk200.jpg", "photo72.jpg", "exif_rotated.jpg"}) {
        SCOPED_TRACE(file);
        const QString prefix = dir.filePath(QStringLiteral("out_%1").arg(file));
        run_tool("pdfimages", {"-all", image_pdf(dir, ocr_data(file)), prefix});
        EXPECT_EQ(read_file(prefix + "-000.jpg"), read_file(ocr_data(file)));
    }
    for (const char* file : {"mode_1.png", "mode_p.png", "mode_l.png", "dpi300.png", "format.webp",
                             "format.bmp", "format.tif"}) {
        SCOPED_TRACE(file);
        const QString prefix = dir.filePath(QStringLiteral("px_%1").arg(file));
        run_tool("pdfimages", {"-png", image_pdf(dir, ocr_data(file)), prefix});
        const auto rgb = [](const QString& path) {
            return Image::open_file(path).converted_to_rgb().packed_pixels().rows;
        };
        EXPECT_EQ(rgb(prefix + "-000.png"), rgb(ocr_data(file)));
    }
}

// Pictures stored on their side with EXIF orientation 6 (JPEG, PNG, WebP) show as the upright
// picture does, both rendered by Poppler: black and white swap only on the letters' edges
// (about 1.5% of the pixels; a mirrored picture swaps 8 to 11%).
TEST(ImagePdf, ExifOrientationTurnsThePage) {
    QTemporaryDir dir;
    const auto look = [&](const QString& file) {
        const QString prefix = dir.filePath("look_" + file);
        run_tool("pdftoppm", {"-gray", "-scale-to-x", "260", "-scale-to-y", "60", "-singlefile",
                              image_pdf(dir, ocr_data(file)), prefix});
        return read_file(prefix + ".pgm");
    };
    const QByteArray upright = look("format.png");
    ASSERT_GT(upright.size(), 260 * 60);
    for (const char* file : {"exif_rotated.jpg", "exif_rotated.png", "exif_rotated.webp"}) {
        SCOPED_TRACE(file);
        const QByteArray shown = look(file);
        ASSERT_EQ(shown.size(), upright.size());
        qsizetype differing = 0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (std::abs(uchar(shown[i]) - uchar(upright[i])) > 128) ++differing;
        }
        EXPECT_LT(double(differing) / double(shown.size()), 0.03);
    }
}

// Scans and photos cost no more than their files: a grey and a one-bit PNG of a scanned page
// (made here by ImageMagick from the JPEG page of zh_scan.pdf) and a JPEG photo.
TEST(ImagePdf, PdfsAreAboutAsBigAsTheImages) {
    QTemporaryDir dir;
    run_tool("pdfimages", {"-j", data_path("ocr/zh_scan.pdf"), dir.filePath("scan")});
    const QString jpeg = dir.filePath("scan-000.jpg");
    run_tool("convert", {jpeg, "-colorspace", "Gray", "-depth", "8", dir.filePath("grey.png")});
    run_tool("convert", {jpeg, "-monochrome", dir.filePath("bits.png")});
    run_tool("convert", {jpeg, "-colors", "8", "PNG8:" + dir.filePath("palette.png")});
    for (const QString& file : {dir.filePath("grey.png"), dir.filePath("bits.png"),
                                dir.filePath("palette.png"), ocr_data("photo72.jpg")}) {
        SCOPED_TRACE(file.toStdString());
        const double in = QFileInfo(file).size();
        ASSERT_GT(in, 1000);
        EXPECT_LE(QFileInfo(image_pdf(dir, file)).size(), 1.1 * in);
    }
}

TEST(ImagePdf, PageSizeFromAPlausibleResolutionElseA4) {
    struct Case {
        int w, h;
        double x_dpi, y_dpi, width, height;
    };
    const Case cases[] = {
        {260, 60, 300, 300, 62.4, 14.4},        {1200, 600, 200, 100, 432, 432},
        {800, 600, 72, 72, 793.701, 595.276},   {600, 800, 0, 0, 595.276, 793.701},
        {1000, 1000, 99, 99, 595.276, 595.276}, {1000, 1000, 1201, 1201, 595.276, 595.276},
        {1000, 1000, 1200, 1200, 60, 60},       {100, 2000, 100, 0, 42.094, 841.89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.x_dpi);
        const QSizeF size = lx::image_page_size(c.w, c.h, c.x_dpi, c.y_dpi);
        EXPECT_NEAR(size.width(), c.width, 0.01);
        EXPECT_NEAR(size.height(), c.height, 0.01);
    }
}

}  // namespace
