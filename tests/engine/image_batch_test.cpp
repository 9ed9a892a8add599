// Image batches with the real Tesseract: one text file per image, numbered names, failures
// that stay with their image, and the stop request between images.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/batch_header.h"
#include "engine/batch_request.h"
#include "engine/batch_test_support.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using namespace lx::test;

namespace {

// Gives each test its own temporary folder, with the source images under "src" and an existing,
// empty output folder "out". A test builds a request with settings(), changes it if needed, runs
// it through rec, then checks the recorded messages and the files written. GoogleTest makes a new
// fixture object per test, so neither files nor recorded messages carry over.
class ImageBatches : public ::testing::Test {
protected:
    void SetUp() override {
        tools = discover_tools();
        // A fatal failure here keeps the test body from running, so a machine without Tesseract
        // fails at this line and not in later text checks.
        ASSERT_TRUE(tools.tesseract.has_value());
        out = tmp.filePath("out");
        QDir().mkpath(out);
        QDir().mkpath(tmp.filePath("src"));
        // scan.png and scan.jpg differ only in extension, so their text files want the same name;
        // photo.page1.png has a second dot that must stay in its base name.
        ASSERT_TRUE(QFile::copy(data_path("ocr/zh_en.png"), src("scan.png")));
        ASSERT_TRUE(QFile::copy(data_path("ocr/format.jpg"), src("scan.jpg")));
        ASSERT_TRUE(QFile::copy(data_path("ocr/format.png"), src("photo.page1.png")));
        // Has an image's extension but plain text inside, so it fails when it is read, not because
        // of its name.
        write_file(src("broken.png"), "this is not a picture");
    }
    QString src(const QString& name) const { return tmp.filePath("src/" + name); }
    // Items keep the order of names, and a result's index counts from 0 in that order. The tools
    // are copied into the request, so a test can change them there without touching the fixture.
    BatchRequest settings(const QStringList& names, const QString& lang) const {
        BatchRequest s;
        s.kind = BatchKind::Images;
        s.out_dir = out;
        s.lang = lang;
        for (const QString& n : names) s.items.append(src(n));
        s.tools = tools;
        return s;
    }
    QString text_of(const QString& name) const {
        return QString::fromUtf8(read_file(out + "/" + name));
    }

    ToolPaths tools;
    QTemporaryDir tmp;
    QString out;
    BatchRecorder rec;
};

}  // namespace

TEST_F(ImageBatches, OneTextFilePerImageWithNumberedNamesAndFailures) {
    // Takes the plain name before the run, so scan.png moves on to scan(1).txt and scan.jpg to
    // scan(2).txt.
    write_file(out + "/scan.txt", "an earlier result");
    rec.run(settings({"scan.png", "scan.jpg", "broken.png", "photo.page1.png"},
                     QStringLiteral("中文（简体+英文）")));
    std::vector<Expected> want;
    // Wraps the one log line expected for image i of 4 in the messages that surround every file; i
    // counts from 1, as the status line does.
    auto add = [&](int i, const QString& name, const Expected& line) {
        for (const Expected& e : file_frame(i, 4, name, {line})) want.push_back(e);
    };
    add(1, "scan.png", log_line("[OK] scan.png -> scan(1).txt"));
    add(2, "scan.jpg", log_line("[OK] scan.jpg -> scan(2).txt"));
    add(3, "broken.png", log_line("[错误] broken.png -> ", true));
    add(4, "photo.page1.png", log_line("[OK] photo.page1.png -> photo.page1.txt"));
    want.push_back({"status", QStringLiteral("完成：成功 3，失败 1"), 100.0});
    expect_messages(rec, image_batch_header(out), want, {3, 0, 1, false});

    // The earlier file must keep its content: numbering may not overwrite it.
    EXPECT_EQ(text_of("scan.txt"), "an earlier result");
    const QString zh = text_of("scan(1).txt");
    EXPECT_TRUE(zh.contains(QStringLiteral("光学字符识别测试"))) << zh.toStdString();
    EXPECT_TRUE(zh.contains("Hello OCR World"));
    // Text from the JPEG under number 2 shows that the numbers follow the order of the items.
    EXPECT_TRUE(text_of("scan(2).txt").contains("OCR TEST 42"));
    EXPECT_TRUE(text_of("photo.page1.txt").contains("OCR TEST 42"));
}

// A merged PDF's images get their results once the merged file is written, each naming it as
// its output; an image that failed keeps its failure.
TEST_F(ImageBatches, MergedImagesNameTheMergedFileAsTheirOutput) {
    BatchRequest s = settings({"scan.jpg", "broken.png", "photo.page1.png"}, "英文");
    s.target = Target::Pdf;
    s.merge_pdf = true;
    rec.run(s);
    EXPECT_EQ(rec.result().done, 2);
    EXPECT_EQ(rec.result().failed, 1);
    const QString merged = QDir::toNativeSeparators(out + QStringLiteral("/图片OCR合并.pdf"));
    ASSERT_EQ(rec.files().size(), 3u);
    EXPECT_EQ(rec.files()[0].outcome, FileOutcome::Failed);  // sent beside its error line
    EXPECT_EQ(rec.files()[0].source, src("broken.png"));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(rec.files()[i].outcome, FileOutcome::Done);
        EXPECT_EQ(rec.files()[i].output, merged);
        EXPECT_EQ(rec.files()[i].kind, SourceKind::Image);
    }
    // The indexes are places in the request, not in the order of arrival: broken.png held 1 but
    // was reported first, which leaves 0 and 2 for the merged images.
    EXPECT_EQ(rec.files()[1].index, 0);
    EXPECT_EQ(rec.files()[2].index, 2);
    EXPECT_TRUE(QFileInfo::exists(merged));
}

// An image without text still gets its (empty) file, and the log says nothing was read.
TEST_F(ImageBatches, AnImageWithoutTextIsSaidSo) {
    ASSERT_TRUE(QFile::copy(data_path("ocr/blank.png"), src("blank.png")));
    rec.run(settings({"blank.png"}, QStringLiteral("英文")));
    std::vector<Expected> want = file_frame(
        1, 1, "blank.png",
        {log_line("[WARN] blank.png 未识别到文字"), log_line("[OK] blank.png -> blank.txt")});
    want.push_back({"status", QStringLiteral("完成：成功 1，失败 0"), 100.0});
    expect_messages(rec, image_batch_header(out), want, {1, 0, 0, false});
    EXPECT_EQ(text_of("blank.txt"), QString());
}

// A missing tool is reported as the image's own failure, and the batch still runs to its closing
// status line.
TEST_F(ImageBatches, WithoutTesseractEveryImageFails) {
    BatchRequest s = settings({"scan.png"}, QStringLiteral("英文"));
    s.tools.tesseract.reset();
    rec.run(s);
    const auto got = rec.take_all();
    // Fatal, because the fixed positions 3 and 5 are read below.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[3].text,
              QStringLiteral(
                  "[错误] scan.png -> 未找到 Tesseract。请将 Tesseract-OCR 文件夹放在程序同目录，"
                  "或设置环境变量 TESSERACT_CMD。"));
    EXPECT_EQ(got[5].text, QStringLiteral("完成：成功 0，失败 1"));
    EXPECT_EQ(rec.result().failed, 1);
}

// The stop is asked for as the first image's status appears, so scan.jpg is still converted and
// scan.png gets no messages at all.
TEST_F(ImageBatches, StopDuringAnImageFinishesThatImageOnly) {
    rec.stop_at_status(QStringLiteral("处理 1/"));
    rec.run(settings({"scan.jpg", "scan.png"}, QStringLiteral("英文")));
    std::vector<Expected> want =
        file_frame(1, 2, "scan.jpg", {log_line("[OK] scan.jpg -> scan.txt")});
    // A stopped batch closes without a number, where a complete one gives 100.
    want.push_back({"status", QStringLiteral("完成：成功 1，失败 0（已停止）"), std::nullopt});
    expect_messages(rec, image_batch_header(out), want, {1, 0, 0, true});
}
