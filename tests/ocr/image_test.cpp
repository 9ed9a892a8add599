#include "formats/images/image.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>

#include "common/errors.h"
#include "ocr/ocr_test_tools.h"
#include "ocr/tesseract_runner.h"
#include "support/test_support.h"

using lx::Image;
using lx::test::data_path;
using lx::test::error_of;

namespace {

struct ModeCase {
    const char* file;
    const char* mode;
};

// Each file format and pixel mode opens, and converting it to "RGB" keeps its size.
TEST(Image, OpensEveryFormatAndModeAndConvertsToRgb) {
    const ModeCase cases[] = {
        {"format.png", "RGB"},     {"format.jpg", "L"},      {"format.bmp", "RGB"},
        {"format.tif", "L"},       {"format.webp", "RGB"},   {"mode_l.png", "L"},
        {"mode_rgba.png", "RGBA"}, {"mode_p.png", "P"},      {"mode_1.png", "1"},
        {"mode_16.tif", "I;16"},   {"mode_cmyk.jpg", "RGB"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.file);
        const Image img = Image::open_file(data_path(QStringLiteral("ocr/") + c.file));
        EXPECT_EQ(img.mode(), QString::fromLatin1(c.mode));
        const Image rgb = img.converted_to_rgb();
        EXPECT_EQ(rgb.mode(), QStringLiteral("RGB"));
        EXPECT_EQ(rgb.width(), img.width());
        EXPECT_EQ(rgb.height(), img.height());
    }
}

TEST(Image, PngBytesRoundTripWithoutResolution) {
    const Image img = Image::open_file(data_path(QStringLiteral("ocr/mode_l.png")));
    const QByteArray png = img.png_bytes();
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_FALSE(png.contains("pHYs"));
    const Image back = Image::decode(png);
    EXPECT_EQ(back.mode(), QStringLiteral("L"));
    EXPECT_EQ(back.width(), img.width());

    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("图片.png"));
    img.converted_to_rgb().save_png(path);
    EXPECT_EQ(Image::open_file(path).mode(), QStringLiteral("RGB"));
}

// A file that is no image, or is missing, fails with a readable message.
TEST(Image, RefusesWhatItCannotRead) {
    QTemporaryDir tmp;
    const QString text = tmp.filePath(QStringLiteral("not-an-image.png"));
    lx::test::write_file(text, "just some text, not pixels");
    for (const QString& path : {text, tmp.filePath(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(path.toStdString());
        try {
            Image::open_file(path);
            ADD_FAILURE() << "no error";
        } catch (const lx::Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法读取图片："))) << e.what();
            EXPECT_GT(e.message().size(), 8) << e.what();
        }
    }
    EXPECT_THROW(Image::decode(QByteArray()), lx::Error);
}

// An image past the size limits is refused from its header however it is opened, naming its
// size and the limit, before its pixels take memory and without reaching Tesseract. The files
// are a few kilobytes; decoded, the first would take 18 MB as bits and 576 MB as RGB.
TEST(Image, RefusesImagesPastTheSizeLimitFromTheirHeader) {
    struct Case {
        int width, height;
        QString message;
    };
    const Case cases[] = {
        {12000, 12000, QStringLiteral("图片过大：12000×12000 像素，超过 1 亿像素 的上限")},
        {40000, 8, QStringLiteral("图片过大：40000×8 像素，超过 每边 32767 像素 的上限")},
    };
    lx::test::FakeTesseract fake(QStringLiteral("printf 'text' > \"$2.txt\""));
    const lx::ToolPaths tools = lx::test::tools_of(fake.path());
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const QByteArray png = lx::test::png_bomb(c.width, c.height);
        EXPECT_LT(png.size(), 100'000);
        EXPECT_EQ(lx::image_header_size(png), QSize(c.width, c.height));
        const QString path = tmp.filePath(QStringLiteral("bomb.png"));
        lx::test::write_file(path, png);
        EXPECT_EQ(error_of([&] { Image::decode(png); }), c.message);
        EXPECT_EQ(error_of([&] { Image::open_file(path); }), c.message);
        EXPECT_EQ(error_of([&] { Image::open_file_pages(path); }), c.message);
        EXPECT_EQ(error_of([&] { lx::ocr_image_to_text(tools, path, "eng"); }), c.message);
        EXPECT_EQ(error_of([&] {
                      lx::ocr_image_to_pdf(tools, path, "eng",
                                           tmp.filePath(QStringLiteral("o.pdf")));
                  }),
                  c.message);
    }
    // A multi-page TIFF is checked page by page.
    const QString tiff = tmp.filePath(QStringLiteral("pages.tif"));
    lx::test::write_file(tiff, lx::test::tiff_with_bomb_page(20000, 20000));
    EXPECT_EQ(Image::open_file(tiff).width(), 8);
    EXPECT_EQ(error_of([&] { Image::open_file_pages(tiff); }),
              QStringLiteral("图片过大：20000×20000 像素，超过 1 亿像素 的上限"));
    EXPECT_EQ(error_of([&] { lx::ocr_image_to_text(tools, tiff, "eng"); }),
              QStringLiteral("图片过大：20000×20000 像素，超过 1 亿像素 的上限"));
    EXPECT_EQ(fake.calls(), 0);
    // At the limit itself the image opens.
    const Image edge = Image::decode(lx::test::png_bomb(10000, 10000));
    EXPECT_EQ(edge.width(), 10000);
    EXPECT_EQ(edge.mode(), QStringLiteral("1"));
}

}  // namespace

// A TIFF of 300 A4 pages at 300 dpi (about 330 MB decoded, one strip of 1 MB in the file)
// opens and gives every page's pixels with the address space allowed 150 MB more than the
// file: its pages are decoded one at a time, when they are used.
TEST(Image, ManyTiffPagesOpenInBoundedMemory) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("pages.tif");
    constexpr int kPages = 300, kWidth = 2480, kHeight = 3508;
    lx::test::write_file(path, lx::test::tiff_of_pages(kPages, kWidth, kHeight));
    const int code = lx::test::run_with_memory_ceiling(qint64(150) << 20, [&] {
        const std::vector<Image> pages = Image::open_file_pages(path);
        if (pages.size() != size_t(kPages)) return false;
        for (const Image& page : pages) {
            if (page.width() != kWidth || page.height() != kHeight || page.mode() != "1") {
                return false;
            }
        }
        const lx::PackedPixels last = pages.back().packed_pixels();
        return last.bits == 1 && last.rows.size() == qsizetype(kWidth + 7) / 8 * kHeight &&
               Image::decode(pages[7].png_bytes()).width() == kWidth;
    });
    EXPECT_EQ(code, 0);
}

namespace {

// A w×h picture, its left half black and its right half white (or transparent), as PNG or
// JPEG bytes recording `dpi`, in the given form: grey, RGB with alpha, or one bit.
QByteArray halves(int w, int h, const char* format, int dpi, QImage::Format form) {
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    for (int y = 0; y < h; ++y) std::memset(img.scanLine(y), 0, size_t(w / 2));
    if (form == QImage::Format_ARGB32) {
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = w / 2; x < w; ++x) line[x] = qRgba(0, 0, 0, 0);
        }
    } else if (form != QImage::Format_Grayscale8) {
        img = img.convertToFormat(form);
    }
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, 95);
    return bytes;
}

}  // namespace

// Read scaled within a pixel budget (PNG row by row, JPEG by the decoder's eighths): the
// picture, its proportions and its resolution are kept, scaled; within the budget it is read
// as it is; EXIF orientation still turns it.
TEST(Image, DecodesLargePicturesWithinAPixelBudget) {
    struct Case {
        const char* format;
        int w, h, dpi;
        qint64 budget;
        QImage::Format form = QImage::Format_Grayscale8;
    };
    const Case cases[] = {{"PNG", 3000, 2000, 300, 1'000'000},
                          {"JPG", 3000, 2000, 300, 1'000'000},
                          {"JPG", 3000, 2000, 300, 1'000'000, QImage::Format_RGB32},
                          {"PNG", 3001, 1999, 600, 100'000},
                          {"PNG", 3000, 2000, 300, 1'000'000, QImage::Format_ARGB32},
                          {"PNG", 3000, 2000, 300, 1'000'000, QImage::Format_Mono},
                          {"PNG", 300, 200, 300, 1'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.format << " " << c.w << " " << c.budget << " " << int(c.form));
        const Image img = Image::decode_within(halves(c.w, c.h, c.format, c.dpi, c.form), c.budget);
        EXPECT_LE(qint64(img.width()) * img.height(), c.budget);
        const double factor = double(img.width()) / c.w;
        if (qint64(c.w) * c.h <= c.budget) {
            EXPECT_EQ(factor, 1.0);
        } else {
            EXPECT_GT(qint64(img.width()) * img.height(), c.budget / 4);  // not needlessly small
        }
        EXPECT_NEAR(double(img.height()) / c.h, factor, 0.01);
        EXPECT_NEAR(img.resolution(), c.dpi * factor, 2);
        const lx::PackedPixels px = img.converted_to_rgb().packed_pixels();
        const int row = img.height() / 2;
        const auto at = [&](int x) {
            return uchar(px.rows[(qsizetype(row) * img.width() + x) * 3]);
        };
        EXPECT_LT(at(img.width() / 8), 40);
        EXPECT_GT(at(img.width() * 7 / 8), 215);
    }
    for (const char* file : {"ocr/exif_rotated.jpg", "ocr/exif_rotated.png"}) {
        SCOPED_TRACE(file);
        const Image whole = Image::open_file(data_path(file));
        const qint64 budget = qint64(whole.width()) * whole.height() / 3;
        const Image small = Image::decode_within(lx::test::read_file(data_path(file)), budget);
        EXPECT_LE(qint64(small.width()) * small.height(), budget);
        EXPECT_EQ(small.width() > small.height(), whole.width() > whole.height());
    }
}
