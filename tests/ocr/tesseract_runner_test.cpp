#include "ocr/tesseract_runner.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/errors.h"
#include "common/startup_values.h"
#include "ocr/image.h"
#include "ocr/ocr_test_tools.h"
#include "support/test_support.h"

using lx::ToolPaths;
using lx::test::data_path;
using lx::test::error_of;
using lx::test::FakeTesseract;
using lx::test::real_tools;
using lx::test::tools_of;

namespace {

const char kWritesText[] = "printf 'recognised\\n' > \"$2.txt\"";

QString sample() {
    return data_path(QStringLiteral("ocr/format.png"));
}

TEST(RunTesseract, BuildsTheArgumentVectorOfEachForm) {
    FakeTesseract fake(kWritesText);
    struct Case {
        std::optional<QString> tessdata;
        QString lang;
        std::optional<int> dpi;
        QStringList tail;  // after in.png and out
    };
    const QString td = QStringLiteral("/data/td");
    const Case cases[] = {
        {std::nullopt, "eng", std::nullopt, {"-l", "eng"}},
        {td, "eng", std::nullopt, {"-l", "eng", "--tessdata-dir", td}},
        {std::nullopt, "eng", 300, {"-l", "eng", "--dpi", "300"}},
        {td, "chi_sim", 300, {"-l", "chi_sim", "--tessdata-dir", td, "--dpi", "300"}},
        {std::nullopt, "", 0, {"-l", "chi_sim+eng"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.join(' ').toStdString());
        const ToolPaths tools = tools_of(fake.path(), c.tessdata, std::nullopt);
        EXPECT_EQ(lx::run_tesseract(tools, sample(), c.lang, c.dpi), QStringLiteral("recognised"));
        const QStringList args = fake.args();
        ASSERT_EQ(args.size(), c.tail.size() + 2);
        const QString scratch = fake.scratch_folder();
        EXPECT_EQ(args[0], QDir(scratch).filePath(QStringLiteral("in.png")));
        EXPECT_EQ(args[1], QDir(scratch).filePath(QStringLiteral("out")));
        EXPECT_EQ(args.mid(2), c.tail);
        EXPECT_EQ(fake.omp_thread_limit(), QStringLiteral("1"));
        EXPECT_FALSE(QFileInfo::exists(scratch)) << "scratch folder left behind";
    }
}

TEST(RunTesseract, KeepsTheUsersOwnThreadLimit) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
    qputenv("OMP_THREAD_LIMIT", "3");
    lx::run_tesseract(tools, sample(), QStringLiteral("eng"));
    qunsetenv("OMP_THREAD_LIMIT");
    EXPECT_EQ(fake.omp_thread_limit(), QStringLiteral("3"));
}

TEST(RunTesseract, CopiesAnyInputToInPng) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
    QTemporaryDir tmp;
    const QString photo = tmp.filePath(QStringLiteral("照片 1.jpg"));
    ASSERT_TRUE(QFile::copy(data_path(QStringLiteral("ocr/format.jpg")), photo));
    lx::run_tesseract(tools, photo, QStringLiteral("eng"));
    EXPECT_EQ(lx::test::read_file(fake.seen_image()), lx::test::read_file(photo));
}

TEST(RunTesseract, DecodesAndTrimsTheOutputFile) {
    struct Case {
        const char* body;
        QString expected;
    };
    const Case cases[] = {
        {"printf '\\f\\n\\n' > \"$2.txt\"", QString()},
        {"printf '\\357\\273\\277 text\\n' > \"$2.txt\"", QStringLiteral("text")},
        {"printf ' line 1\\n\\nline 2 \\n\\f' > \"$2.txt\"", QStringLiteral("line 1\n\nline 2")},
        // GBK output (an odd number of bytes, so not UTF-16).
        {"printf '\\326\\320\\316\\304!' > \"$2.txt\"", QStringLiteral("中文!")},
        // Whatever it says on its streams with status 0 is not the text.
        {"echo noise; echo more >&2; printf 'page' > \"$2.txt\"", QStringLiteral("page")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        FakeTesseract fake(QString::fromLatin1(c.body));
        const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
        EXPECT_EQ(lx::run_tesseract(tools, sample(), QStringLiteral("eng")), c.expected);
    }
}

TEST(RunTesseract, ReportsFailuresAndRemovesItsScratchFolder) {
    struct Case {
        const char* body;
        QString message;
    };
    const Case cases[] = {
        {"echo 'Error: bad things' >&2; exit 1", QStringLiteral("Error: bad things")},
        {"echo 'only stdout'; exit 1", QStringLiteral("only stdout")},
        {"exit 1", QStringLiteral("tesseract 失败（code=1）")},
        // Blank standard error still wins over standard output.
        {"printf ' \\n' >&2; echo out; exit 2", QStringLiteral("tesseract 失败（code=2）")},
        {"exit 0", QStringLiteral("tesseract 未生成输出文本")},
        // Killed by a signal: never a success, even though there may be an output file.
        {"printf x > \"$2.txt\"; kill -9 $$", QStringLiteral("tesseract 失败（code=-9）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        FakeTesseract fake(QString::fromLatin1(c.body));
        const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
        EXPECT_EQ(error_of([&] { lx::run_tesseract(tools, sample(), QStringLiteral("eng")); }),
                  c.message);
        ASSERT_EQ(fake.calls(), 1);
        EXPECT_FALSE(QFileInfo::exists(fake.scratch_folder()));
    }
}

TEST(RunTesseract, FailsForAMissingProgramOrInputWithoutLeavingFiles) {
    lx::test::PrivateTemp temp;
    {
        const ToolPaths tools =
            tools_of(QStringLiteral("/nonexistent/tesseract"), std::nullopt, std::nullopt);
        const QString message =
            error_of([&] { lx::run_tesseract(tools, sample(), QStringLiteral("eng")); });
        EXPECT_FALSE(message.isEmpty());
        EXPECT_NE(message, QStringLiteral("<no error>"));
    }
    {
        FakeTesseract fake(kWritesText);
        const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
        const QString missing = QStringLiteral("/nonexistent/图.png");
        EXPECT_TRUE(error_of([&] {
                        lx::run_tesseract(tools, missing, QStringLiteral("eng"));
                    }).contains(missing));
        EXPECT_EQ(fake.calls(), 0);
        EXPECT_TRUE(error_of([&] {
                        lx::ocr_image_to_text(tools, QStringLiteral("/nonexistent/a.png"),
                                              QStringLiteral("eng"));
                    }).startsWith(QStringLiteral("无法读取图片：")));
    }
    EXPECT_EQ(temp.leftovers(), "");
}

TEST(RunTesseract, EveryEntryNeedsTesseract) {
    const ToolPaths tools = tools_of(std::nullopt, std::nullopt, std::nullopt);
    const QString expected = QStringLiteral(
        "未找到 Tesseract。请将 Tesseract-OCR 文件夹放在程序同目录，或设置环境变量 "
        "TESSERACT_CMD。");
    const lx::Image img = lx::Image::open_file(sample());
    EXPECT_EQ(error_of([&] { lx::run_tesseract(tools, sample(), {}); }), expected);
    EXPECT_EQ(error_of([&] { lx::run_tesseract_on_image(tools, img, {}); }), expected);
    EXPECT_EQ(
        error_of([&] { lx::ocr_image_to_text(tools, QStringLiteral("/nonexistent.png"), {}); }),
        expected);
}

// "RGB" and "L" images reach Tesseract as they are, every other mode as "RGB"; a single image
// gets no "--dpi", a page image gets its resolution.
TEST(RunTesseractOnImage, HandsTesseractRgbOrGreyPng) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
    const std::pair<const char*, const char*> cases[] = {
        {"format.png", "RGB"}, {"mode_l.png", "L"},   {"mode_rgba.png", "RGB"},
        {"mode_p.png", "RGB"}, {"mode_1.png", "RGB"}, {"mode_16.tif", "RGB"},
    };
    for (const auto& [file, mode] : cases) {
        SCOPED_TRACE(file);
        const QString path = data_path(QStringLiteral("ocr/") + file);
        EXPECT_EQ(lx::ocr_image_to_text(tools, path, QStringLiteral("eng")),
                  QStringLiteral("recognised"));
        EXPECT_FALSE(fake.args().contains(QStringLiteral("--dpi")));
        const lx::Image seen = lx::Image::open_file(fake.seen_image());
        EXPECT_EQ(seen.mode(), QString::fromLatin1(mode));
        EXPECT_EQ(seen.resolution(), lx::Image::open_file(path).resolution());
    }
    lx::run_tesseract_on_image(tools, lx::Image::open_file(sample()), QStringLiteral("eng"), 150);
    EXPECT_EQ(fake.args().mid(4), (QStringList{"--dpi", "150"}));
}

// The real Tesseract with Debian's language data.
TEST(RealTesseract, ReadsChineseAndEnglish) {
    const ToolPaths tools = real_tools();
    QString text = lx::ocr_image_to_text(tools, data_path(QStringLiteral("ocr/zh_en.png")),
                                         QStringLiteral("chi_sim+eng"));
    text.remove(QLatin1Char(' '));  // Tesseract may space out CJK characters
    EXPECT_TRUE(text.contains(QStringLiteral("光学字符识别"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HelloOCRWorld"))) << text.toStdString();
}

TEST(RealTesseract, ReadsEveryImageFormatAndMode) {
    const ToolPaths tools = real_tools();
    for (const char* file :
         {"format.png", "format.jpg", "format.bmp", "format.tif", "format.webp", "mode_rgba.png",
          "mode_p.png", "mode_1.png", "mode_16.tif", "mode_cmyk.jpg"}) {
        SCOPED_TRACE(file);
        const QString text = lx::ocr_image_to_text(tools, data_path(QStringLiteral("ocr/") + file),
                                                   QStringLiteral("eng"));
        EXPECT_EQ(text, QStringLiteral("OCR TEST 42"));
    }
}

}  // namespace
