// What single-image OCR reads with the real Tesseract beyond a plain upright page: turned
// pages, a JPEG's EXIF orientation, the pages of a TIFF, the image's own resolution; and the
// languages it checks before a batch.
#include <gtest/gtest.h>

#include "formats/images/exif_orientation.h"
#include "formats/images/image.h"
#include "ocr/ocr_language_data.h"
#include "ocr/ocr_test_tools.h"
#include "ocr/tesseract_runner.h"
#include "support/test_support.h"

using lx::ToolPaths;
using lx::test::data_path;
using lx::test::FakeTesseract;
using lx::test::real_tools;
using lx::test::tools_of;

namespace {

QString ocr_data(const char* name) {
    return data_path(QStringLiteral("ocr/") + name);
}

QString without_spaces(QString text) {
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    return text;
}

// A page on its side or upside down reads like the upright one (orientation detection).
TEST(ImageOcr, TurnedPagesReadUpright) {
    const ToolPaths tools = real_tools();
    for (const char* file : {"zh_en.png", "turned_90.png", "turned_270.png"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(without_spaces(lx::ocr_image_to_text(tools, ocr_data(file), "chi_sim+eng")),
                  QStringLiteral("光学字符识别测试HelloOCRWorld"));
    }
}

TEST(ImageOcr, JpegIsTurnedAsItsExifOrientationSays) {
    const lx::Image img = lx::Image::open_file(ocr_data("exif_rotated.jpg"));
    EXPECT_EQ(img.width(), 260);
    EXPECT_EQ(img.height(), 60);
    const ToolPaths tools = real_tools();
    EXPECT_EQ(lx::ocr_image_to_text(tools, ocr_data("exif_rotated.jpg"), "eng"),
              QStringLiteral("OCR TEST 42"));
    // Anything that is no JPEG with a sound EXIF block means "as stored".
    QByteArray jpeg = lx::test::read_file(ocr_data("exif_rotated.jpg"));
    EXPECT_EQ(lx::jpeg_exif_orientation(jpeg), 6);
    for (const QByteArray& other : {jpeg.left(30), lx::test::read_file(ocr_data("format.jpg")),
                                    lx::test::read_file(ocr_data("format.png")), QByteArray()}) {
        EXPECT_EQ(lx::jpeg_exif_orientation(other), 1);
    }
    jpeg[30] = 9;  // orientation value out of range
    EXPECT_EQ(lx::jpeg_exif_orientation(jpeg), 1);
}

// PNG (eXIf chunk) and WebP (EXIF chunk) pictures stored on their side stand up as a JPEG's.
TEST(ImageOcr, PngAndWebpAreTurnedAsTheirExifSays) {
    const ToolPaths tools = real_tools();
    for (const char* file : {"exif_rotated.png", "exif_rotated.webp"}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = lx::test::read_file(ocr_data(file));
        EXPECT_EQ(lx::exif_orientation(bytes), 6);
        EXPECT_EQ(lx::exif_orientation(bytes.left(40)), 1);  // the block cut short
        const lx::Image img = lx::Image::open_file(ocr_data(file));
        EXPECT_EQ(img.width(), 260);
        EXPECT_EQ(img.height(), 60);
        EXPECT_EQ(lx::ocr_image_to_text(tools, ocr_data(file), "eng"),
                  QStringLiteral("OCR TEST 42"));
    }
    for (const char* file : {"format.png", "format.webp", "format.tif"}) {
        EXPECT_EQ(lx::exif_orientation(lx::test::read_file(ocr_data(file))), 1) << file;
    }
}

TEST(ImageOcr, EveryPageOfATiff) {
    const ToolPaths tools = real_tools();
    EXPECT_EQ(lx::ocr_image_to_text(tools, ocr_data("pages3.tif"), "eng"),
              QStringLiteral("PAGE ONE 11\n\nPAGE TWO 22\n\nPAGE THREE 33"));
}

// The image Tesseract reads keeps the source's resolution; an image without one gets none.
// No "--dpi" is passed for a single image, and "--psm 1" only with orientation data at hand.
TEST(ImageOcr, KeepsTheImagesResolutionAndAsksForOrientationWhenItCan) {
    for (const bool osd : {true, false}) {
        FakeTesseract fake(QStringLiteral("printf 'text\\n' > \"$2.txt\""),
                           osd ? QStringList{"eng", "osd"} : QStringList{"eng"});
        const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
        const std::pair<const char*, int> cases[] = {{"dpi300.png", 300}, {"format.png", 0}};
        for (const auto& [file, dpi] : cases) {
            SCOPED_TRACE(std::string(file) + (osd ? " osd" : ""));
            EXPECT_EQ(lx::ocr_image_to_text(tools, ocr_data(file), "eng"), QStringLiteral("text"));
            EXPECT_EQ(lx::Image::open_file(fake.seen_image()).resolution(), dpi);
            const QStringList expected =
                osd ? QStringList{"-l", "eng", "--psm", "1"} : QStringList{"-l", "eng"};
            EXPECT_EQ(fake.args().mid(2), expected);
        }
        // PDF pages are read in the default mode (orientation detection costs a third more).
        lx::run_tesseract_on_image(tools, lx::Image::open_file(ocr_data("format.png")), "eng", 150);
        EXPECT_EQ(fake.args().mid(2), (QStringList{"-l", "eng", "--dpi", "150"}));
    }
}

TEST(OcrLanguages, MissingLanguagesAreNamedWithTheInstalledOnes) {
    const QStringList installed = {"eng", "osd", "chi_sim"};
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"chi_sim+eng", std::nullopt},
        {"eng", std::nullopt},
        {"jpn", QStringLiteral(
                    "缺少 OCR 语言数据：日文（jpn）。已安装：中文（简体，chi_sim）、英文（eng）。"
                    "安装方法：Debian/Ubuntu 运行 sudo apt install tesseract-ocr-jpn；Windows "
                    "重新运行 Tesseract 安装程序，在语言页勾选所需语言。")},
        {"jpn+abc+eng+jpn+chi_tra",
         QStringLiteral(
             "缺少 OCR 语言数据：日文（jpn）、abc、中文（繁体，chi_tra）。已安装：中文"
             "（简体，chi_sim）、英文（eng）。安装方法：Debian/Ubuntu 运行 sudo apt install "
             "tesseract-ocr-jpn tesseract-ocr-abc tesseract-ocr-chi-tra；Windows "
             "重新运行 Tesseract 安装程序，在语言页勾选所需语言。")},
    };
    for (const auto& [lang, message] : cases) {
        EXPECT_EQ(lx::missing_ocr_language_message(QString::fromLatin1(lang), installed), message)
            << lang;
    }
    const ToolPaths tools = real_tools();
    const std::optional<QStringList> real = lx::installed_ocr_languages(tools);
    ASSERT_TRUE(real.has_value());
    EXPECT_TRUE(real->contains("chi_sim") && real->contains("eng"))
        << real->join(' ').toStdString();
    EXPECT_TRUE(lx::ocr_orientation_available(tools));
}

}  // namespace
