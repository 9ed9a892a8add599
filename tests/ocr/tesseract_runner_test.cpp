#include "ocr/tesseract_runner.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "common/errors.h"
#include "common/startup_values.h"
#include "formats/images/image.h"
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

// Failures read as one line: Tesseract's own words, without its banner and the image library's
// internal messages, whose cause is said instead. A run killed by a signal is run once more.
TEST(RunTesseract, ReportsFailuresAndRemovesItsScratchFolder) {
    struct Case {
        const char* body;
        QString message;
        int calls;
    };
    const Case cases[] = {
        {"echo 'Error: bad things' >&2; exit 1", QStringLiteral("Error: bad things"), 1},
        {"echo 'only stdout'; exit 1", QStringLiteral("only stdout"), 1},
        {"exit 1", QStringLiteral("tesseract 失败（code=1）"), 1},
        // Blank standard error still wins over standard output.
        {"printf ' \\n' >&2; echo out; exit 2", QStringLiteral("tesseract 失败（code=2）"), 1},
        {"exit 0", QStringLiteral("tesseract 未生成输出文本"), 1},
        {"printf 'one\\ntwo\\n' >&2; exit 1", QStringLiteral("one；two"), 1},
        // What Tesseract 5.3 says for a page whose buffers Leptonica cannot allocate, and for an
        // image over 32767 pixels a side.
        {"printf 'Tesseract Open Source OCR Engine v5.3.0 with Leptonica\\nError in "
         "pixCreateHeader: requested bytes >= 2^31\\nError in pixCreateNoInit: pixd not "
         "made\\nError during processing.\\n' >&2; exit 1",
         QStringLiteral("内存不足，无法处理这么大的图片"), 1},
        {"printf 'Image too large: (40000, 100)\\nError during processing.\\n' >&2; exit 1",
         QStringLiteral("图片过大，Tesseract 无法读取"), 1},
        // Killed by a signal: never a success, even though there may be an output file.
        {"printf x > \"$2.txt\"; kill -9 $$",
         QStringLiteral("Tesseract 异常终止（信号 9），重试一次仍失败"), 2},
        {"kill -SEGV $$", QStringLiteral("Tesseract 异常终止（信号 11），重试一次仍失败"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        FakeTesseract fake(QString::fromLatin1(c.body));
        const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
        EXPECT_EQ(error_of([&] { lx::run_tesseract(tools, sample(), QStringLiteral("eng")); }),
                  c.message);
        ASSERT_EQ(fake.calls(), c.calls);
        EXPECT_FALSE(QFileInfo::exists(fake.scratch_folder()));
    }
}

// A run that dies once (the out-of-memory killer, a crash) is read by the second run; the stand-in
// kills itself on its first call and then hands over to the real Tesseract.
TEST(RunTesseract, ARunThatDiesOnceIsRunAgain) {
    FakeTesseract fake(
        QStringLiteral("if [ \"$(cat \"$(dirname \"$0\")/calls\")\" = 1 ]; then kill -9 $$; fi\n"
                       "exec /usr/bin/tesseract \"$@\""));
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
    EXPECT_EQ(lx::run_tesseract(tools, sample(), QStringLiteral("eng")),
              QStringLiteral("OCR TEST 42"));
    EXPECT_EQ(fake.calls(), 2);
}

// A run that hangs is killed at its time limit, which grows with the image's pixels (no second
// run), and so is one our cancel stops (not taken for a crash). The limits here are shortened to
// 0.3 s plus 1 s per started million pixels.
TEST(RunTesseract, AHangingRunEndsAtItsTimeLimitOrCancelWithoutARetry) {
    FakeTesseract fake(QStringLiteral("sleep 30"));
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, std::nullopt);
    const lx::test::TimeLimitScope limit(300, 1000);
    QTemporaryDir tmp;
    const QString two_megapixels = tmp.filePath(QStringLiteral("2mp.png"));
    lx::test::write_file(two_megapixels, lx::test::png_bomb(2000, 1000));
    struct Case {
        const char* what;
        QString image;
        int cancel_after_ms;  // -1: never
        QString message;
    };
    const Case cases[] = {
        {"small image", sample(), -1, QStringLiteral("Tesseract 超过 2 秒仍未完成，已停止识别")},
        {"2 million pixels", two_megapixels, -1,
         QStringLiteral("Tesseract 超过 3 秒仍未完成，已停止识别")},
        {"cancel", sample(), 300, lx::ocr_cancelled_message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lx::StopFlag cancel;
        std::thread stopper([&] {
            if (c.cancel_after_ms < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.cancel_after_ms));
            cancel.set();
        });
        QElapsedTimer clock;
        clock.start();
        const QString message = error_of([&] {
            lx::run_tesseract(tools, c.image, QStringLiteral("eng"), std::nullopt,
                              lx::Orientation::AsIs, &cancel);
        });
        stopper.join();
        EXPECT_EQ(message, c.message);
        EXPECT_LT(clock.elapsed(), 10'000);
    }
    EXPECT_EQ(fake.calls(), 3);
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
