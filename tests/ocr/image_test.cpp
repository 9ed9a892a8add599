#include "ocr/image.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "common/errors.h"
#include "support/test_support.h"

using lx::Image;
using lx::test::data_path;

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

}  // namespace
