// Recognitions run side by side: whatever the number of jobs, the signals and the files are
// those of one job; a stop leaves nothing behind beyond the file in hand and no Tesseract.
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include <unistd.h>

#include "engine/batch_request.h"
#include "engine/batch_test_support.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using namespace lx::test;

namespace {

// The Tesseract processes that are children of this test program.
int running_tesseracts() {
    int count = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        const QByteArray stat = read_file(dir + QStringLiteral("/stat"));
        // "pid (comm) state ppid ..."
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0) continue;
        const QByteArray comm = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (comm == "tesseract" && rest.size() > 1 && rest[1].toLongLong() == getpid()) ++count;
    }
    return count;
}

const char* const kImages[] = {"format.png", "format.jpg", "zh_en.png",
                               "blank.png",  "dpi300.png", "format.bmp"};

class ParallelOcr : public ::testing::Test {
protected:
    void SetUp() override {
        tools = discover_tools();
        ASSERT_TRUE(tools.tesseract.has_value()) << "the tests need the real Tesseract";
        QDir().mkpath(tmp.filePath("src"));
        copy(data_path("ocr/scan5.pdf"), "scan5.pdf");
        copy(data_path("docx/paragraphs.docx"), "notes.docx");
        for (int i = 0; i < 6; ++i) copy(data_path(QStringLiteral("ocr/") + kImages[i]), image(i));
    }
    void copy(const QString& from, const QString& name) {
        ASSERT_TRUE(QFile::copy(from, src(name))) << from.toStdString();
    }
    QString src(const QString& name) const { return tmp.filePath("src/" + name); }
    // "image{i}" with the extension of the fixture it copies.
    static QString image(int i) {
        return QStringLiteral("image%1.%2").arg(i).arg(QFileInfo(kImages[i]).suffix());
    }
    QString out(int jobs) const { return tmp.filePath(QStringLiteral("out%1").arg(jobs)); }

    BatchRequest documents(int jobs) const {
        BatchRequest s;
        s.items = {src("scan5.pdf"), src("notes.docx")};
        s.out_dir = out(jobs);
        s.target = Target::Txt;
        s.lang = QStringLiteral("英文");
        s.tools = tools;
        s.jobs = jobs;
        return s;
    }
    // Five one-page scans (the pages of scan5.pdf, split by qpdf) with a Word file among them.
    BatchRequest one_page_scans(int jobs) {
        BatchRequest s = documents(jobs);
        s.items.clear();
        for (int page = 1; page <= 5; ++page) {
            const QString one = src(QStringLiteral("page%1.pdf").arg(page));
            if (!QFileInfo::exists(one)) {
                run_tool(QStringLiteral("qpdf"),
                         {src("scan5.pdf"), QStringLiteral("--pages"), src("scan5.pdf"),
                          QString::number(page), QStringLiteral("--"), one});
            }
            s.items.append(one);
            if (page == 2) s.items.append(src("notes.docx"));
        }
        return s;
    }
    BatchRequest images(int jobs) const {
        BatchRequest s;
        s.kind = BatchKind::Images;
        for (int i = 0; i < 6; ++i) s.items.append(src(image(i)));
        s.out_dir = out(jobs);
        s.lang = QStringLiteral("英文");
        s.tools = tools;
        s.jobs = jobs;
        return s;
    }
    // Each file of a folder with its bytes.
    static std::map<QString, QByteArray> files_in(const QString& dir) {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dir).entryList(QDir::Files)) {
            files[name] = read_file(dir + "/" + name);
        }
        return files;
    }
    // The signals with the folder's name taken out, so that two runs can be compared.
    static QStringList signal_texts(const BatchRecorder& rec, const QString& dir) {
        QStringList texts;
        for (const Recorded& r : rec.take_all()) {
            texts.append(QStringLiteral("%1 %2 %3")
                             .arg(r.kind,
                                  QString(r.text).replace(QDir::toNativeSeparators(dir), "OUT"),
                                  r.number ? QString::number(*r.number, 'f', 6) : QString()));
        }
        return texts;
    }

    ToolPaths tools;
    QTemporaryDir tmp;
};

}  // namespace

TEST_F(ParallelOcr, ThreeJobsGiveTheSignalsAndFilesOfOne) {
    for (const bool pdf : {true, false}) {
        SCOPED_TRACE(pdf ? "a five-page scan" : "six images");
        std::map<int, QStringList> signal_runs;
        for (const int jobs : {1, 3}) {
            BatchRecorder rec;
            if (pdf) {
                rec.run(documents(jobs));
            } else {
                rec.run(images(jobs));
            }
            EXPECT_EQ(rec.finished_count(), 1);
            EXPECT_EQ(rec.result().failed, 0);
            signal_runs[jobs] = signal_texts(rec, out(jobs));
            EXPECT_EQ(running_tesseracts(), 0);
        }
        EXPECT_EQ(signal_runs[1], signal_runs[3]);
        EXPECT_EQ(files_in(out(1)), files_in(out(3)));
        QDir(out(1)).removeRecursively();
        QDir(out(3)).removeRecursively();
    }
}

// One queue across the files: the next scans' pages are recognised while a scan waits for its
// last ones, and still the signals, the files and the counts are those of one job; a stop in
// the middle cuts the scan in hand as one job does and leaves no Tesseract running.
TEST_F(ParallelOcr, OneQueueAcrossOnePageScans) {
    for (const char* stop : {"", "处理 4/6: page3.pdf（OCR"}) {
        SCOPED_TRACE(*stop ? "stopped in the middle" : "whole batch");
        std::map<int, QStringList> signal_runs;
        for (const int jobs : {1, 3}) {
            BatchRecorder rec;
            if (*stop) rec.stop_at_status(QString::fromUtf8(stop));
            rec.run(one_page_scans(jobs));
            EXPECT_EQ(rec.finished_count(), 1);
            EXPECT_EQ(rec.result().failed, 0);
            EXPECT_EQ(rec.result().stopped, *stop != 0);
            EXPECT_EQ(rec.result().done, *stop ? 3 : 6);
            signal_runs[jobs] = signal_texts(rec, out(jobs));
            EXPECT_EQ(running_tesseracts(), 0);
        }
        EXPECT_EQ(signal_runs[1], signal_runs[3]);
        EXPECT_EQ(files_in(out(1)), files_in(out(3)));
        EXPECT_TRUE(files_in(out(3)).count(*stop ? QStringLiteral("page3（未完成）.txt")
                                                 : QStringLiteral("page5.txt")));
        QDir(out(1)).removeRecursively();
        QDir(out(3)).removeRecursively();
    }
}

TEST_F(ParallelOcr, PagesAreCountedOnTheStatusLine) {
    BatchRecorder rec;
    rec.run(documents(2));
    std::vector<std::pair<QString, double>> pages;
    for (const Recorded& r : rec.take_all()) {
        if (r.kind == "status" && r.text.contains(QStringLiteral("（OCR"))) {
            pages.push_back({r.text, *r.number});
        }
    }
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[3].first, QStringLiteral("处理 1/2: scan5.pdf（OCR 第 4/5 页）"));
    // One file of two, three pages of five done: (0 + 3/5) / 2.
    EXPECT_NEAR(pages[3].second, 30.0, 1e-9);
    const QString text = QString::fromUtf8(read_file(out(2) + "/scan5.txt"));
    for (const char* word : {"PAGE ONE", "PAGE THREE", "PAGE FIVE"})
        EXPECT_TRUE(text.contains(word));
}

// A stop while later images are already being recognised: the image in hand is finished and
// written, nothing after it, and no Tesseract is left running.
TEST_F(ParallelOcr, AStopDropsTheWorkAhead) {
    BatchRecorder rec;
    rec.stop_at_status(QStringLiteral("处理 2/6"));
    rec.run(images(3));
    EXPECT_TRUE(rec.result().stopped);
    EXPECT_EQ(rec.result().done, 2);
    EXPECT_EQ(QDir(out(3)).entryList(QDir::Files),
              QStringList({QStringLiteral("image0.txt"), QStringLiteral("image1.txt")}));
    EXPECT_EQ(running_tesseracts(), 0);

    // In the middle of a scan: the pages before the stop are kept as an unfinished file, and
    // the next file is not touched.
    BatchRecorder pages;
    pages.stop_at_status(QStringLiteral("处理 1/2: scan5.pdf（OCR 第 3/5 页）"));
    pages.run(documents(3));
    EXPECT_TRUE(pages.result().stopped);
    EXPECT_EQ(QDir(out(3)).entryList(QDir::Files).filter(QStringLiteral("scan5")),
              QStringList{QStringLiteral("scan5（未完成）.txt")});
    EXPECT_EQ(QDir(out(3)).entryList(QDir::Files).filter(QStringLiteral("notes")), QStringList());
    EXPECT_EQ(running_tesseracts(), 0);
}

// A stop while pages are being recognised ends the file at once: the recognitions in flight are
// cancelled, the pages read in order are saved as the unfinished file, and the batch says so
// in its counts and its bar (the share of the work done, not 100%).
TEST_F(ParallelOcr, AStopInTheMiddleOfAScanAnswersAtOnce) {
    BatchRecorder rec;
    rec.stop_at_status(QStringLiteral("处理 1/2: scan5.pdf（OCR 第 3/5 页）"));
    rec.run(documents(2));
    const BatchResult& r = rec.result();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.cut, 1);
    EXPECT_EQ(r.done + r.failed + r.skipped, 0);
    const auto got = rec.take_all();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.back().text, QStringLiteral("完成：成功 0，跳过 0，失败 0，未完成 1（已停止）"));
    EXPECT_FALSE(got.back().number);
    // The last progress: two pages of five of the first of two files.
    double last_progress = -1;
    QString stop_line;
    for (const Recorded& s : got) {
        if (s.kind == "progress") last_progress = *s.number;
        if (s.text.startsWith(QStringLiteral("[停止]"))) stop_line = s.text;
    }
    EXPECT_NEAR(last_progress, 20.0, 1e-9);
    EXPECT_EQ(stop_line, QStringLiteral("[停止] scan5.pdf -> scan5（未完成）.txt：已处理 2/5 页"));
    const QString text =
        QString::fromUtf8(read_file(out(2) + QStringLiteral("/scan5（未完成）.txt")));
    EXPECT_LT(text.indexOf("PAGE ONE"), text.indexOf("PAGE TWO")) << text.toStdString();
    EXPECT_GE(text.indexOf("PAGE ONE"), 0);
    EXPECT_FALSE(text.contains("PAGE THREE"));
    EXPECT_EQ(running_tesseracts(), 0);
    // Well under the second a page takes; the bound is generous for a loaded machine.
    std::printf("[ measure ] stop to finished: %lld ms\n",
                static_cast<long long>(rec.stop_to_finish_ms()));
    EXPECT_GE(rec.stop_to_finish_ms(), 0);
    EXPECT_LT(rec.stop_to_finish_ms(), 10000);
}
