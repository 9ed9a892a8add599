// Starting and stopping batches from the window, with the real engine behind it.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/app_fixture.h"
#include "app/output_folder_row.h"
#include "app/progress_panel.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "engine/batch_request.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;
using lx::test::choose;
using lx::test::data_path;
using lx::test::write_file;

namespace {

class BatchWindow : public ::testing::Test {
protected:
    void SetUp() override {
        src = tmp.filePath("src");
        write_file(src + "/utf8.txt", QStringLiteral("第一行\n").toUtf8());
        ASSERT_TRUE(QFile::copy(data_path("docx/paragraphs.docx"), src + "/report.docx"));
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            ASSERT_TRUE(QFile::copy(data_path("ocr/format.png"), src + "/" + name));
        }
    }
    // Runs the event loop until the end-of-batch box was shown.
    bool wait_for_box(size_t count = 1) {
        QElapsedTimer t;
        t.start();
        while (f.boxes.size() < count && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return f.boxes.size() >= count;
    }
    QStringList log_lines() const { return f.doc_log().split('\n', Qt::SkipEmptyParts); }
    static QPushButton* start(BatchTab& tab) { return tab.start_stop()->start_button(); }
    static QPushButton* stop(BatchTab& tab) { return tab.start_stop()->stop_button(); }

    QTemporaryDir tmp;
    QString src;
    AppFixture f{true, discover_tools()};
};

}  // namespace

TEST_F(BatchWindow, ADocumentBatchFromTheStartButtonToTheEndBox) {
    auto& d = f.doc();
    f.window->add_paths({src + "/utf8.txt", src + "/report.docx"});
    choose(d.format_menu(), 1);  // docx
    const QString out = d.output_row()->folder();
    ASSERT_EQ(out, QDir::toNativeSeparators(src + QStringLiteral("/转换输出_DOCX")));

    start(d)->click();
    EXPECT_TRUE(f.window->batch_running());
    EXPECT_FALSE(start(d)->isEnabled());
    EXPECT_FALSE(start(f.img())->isEnabled());
    EXPECT_TRUE(stop(d)->isEnabled());
    EXPECT_EQ(d.progress()->status(), QStringLiteral("正在转换…"));
    ASSERT_TRUE(wait_for_box());

    EXPECT_EQ(f.boxes[0].title, QStringLiteral("完成"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("处理完成。"));
    EXPECT_EQ(f.opened, QStringList{out});
    EXPECT_FALSE(f.window->batch_running());
    EXPECT_TRUE(start(d)->isEnabled());
    EXPECT_FALSE(stop(d)->isEnabled());
    EXPECT_EQ(log_lines(),
              QStringList({"已添加 2 个文件。", QString(50, '='),
                           QStringLiteral("开始转换：目标格式 = docx  输出目录 = ") + out,
                           QStringLiteral("[OK] utf8.txt -> utf8.docx"),
                           QStringLiteral("[跳过] report.docx 已是 DOCX")}));
    EXPECT_EQ(d.progress()->status_label()->text(), QStringLiteral("完成：成功 1，跳过 1，失败 0"));
    EXPECT_DOUBLE_EQ(d.progress()->progress(), 100.0);
    EXPECT_TRUE(QFile::exists(out + "/utf8.docx"));
}

TEST_F(BatchWindow, StartRefusals) {
    auto& d = f.doc();
    start(d)->click();
    start(f.img())->click();
    f.window->add_paths({src + "/utf8.txt"});
    d.output_row()->entry()->setText(QStringLiteral(" \u3000"));
    start(d)->click();
    write_file(tmp.filePath("a-file"), "x");
    d.output_row()->entry()->setText(tmp.filePath("a-file/sub"));
    start(d)->click();
    // The folder is made off the window's thread: its box comes a moment later.
    ASSERT_TRUE(wait_for_box(4));
    ASSERT_EQ(f.boxes.size(), 4u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("错误"));
    EXPECT_EQ(f.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("请先添加文件或文件夹"));
    EXPECT_EQ(f.boxes[1].text, QStringLiteral("请先添加图片或文件夹"));
    EXPECT_EQ(f.boxes[2].text, QStringLiteral("请设置输出目录"));
    // The folder and the system's reason, in Chinese.
    EXPECT_EQ(f.boxes[3].text,
              QStringLiteral("无法创建输出目录：%1（路径中有一项是文件，不是文件夹）")
                  .arg(tmp.filePath("a-file/sub")));
    EXPECT_TRUE(start(d)->isEnabled());
    EXPECT_FALSE(f.window->batch_running());
    EXPECT_EQ(d.progress()->status(), QStringLiteral("待机…"));
    EXPECT_EQ(log_lines(), QStringList{QStringLiteral("已添加 1 个文件。")});
}

// A language without Tesseract data keeps a batch that is sure to need OCR from starting: an
// image batch, or a document batch with forced OCR and a PDF. A PDF that may not need OCR
// starts, and fails on its own only if a page does need it.
TEST_F(BatchWindow, MissingOcrLanguageRefusesTheStart) {
    auto& d = f.doc();
    ASSERT_TRUE(QFile::copy(data_path("pdf/three_pages.pdf"), src + "/report.pdf"));
    d.language_entry()->setText(QStringLiteral("jpn+eng"));
    d.force_ocr_check()->setChecked(true);
    f.window->add_paths({src + "/report.pdf"});
    start(d)->click();
    ASSERT_TRUE(wait_for_box());
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(f.boxes[0].text.startsWith(QStringLiteral("缺少 OCR 语言数据：")))
        << f.boxes[0].text.toStdString();
    EXPECT_TRUE(f.boxes[0].text.contains(QStringLiteral("jpn")));
    EXPECT_FALSE(f.window->batch_running());
    EXPECT_TRUE(start(d)->isEnabled());
    EXPECT_EQ(d.progress()->status(), QStringLiteral("待机…"));
    EXPECT_EQ(log_lines(), QStringList{QStringLiteral("已添加 1 个文件。")});

    // The image tab offers only its menu's languages: a Tesseract with English data alone
    // lacks the Chinese one.
    ToolPaths tools = discover_tools();
    ASSERT_TRUE(tools.tessdata);
    QTemporaryDir english_only;
    ASSERT_TRUE(QFile::link(*tools.tessdata + "/eng.traineddata",
                            english_only.filePath("eng.traineddata")));
    tools.tessdata = english_only.path();
    AppFixture g(true, tools);
    g.img().task_list()->add_paths({src + "/a.png"});
    choose(g.img().language_menu(), 1);  // 中文（简体）
    g.window->start_batch(&g.img());
    QElapsedTimer t;
    t.start();
    while (g.boxes.empty() && t.elapsed() < 60000) QCoreApplication::processEvents();
    ASSERT_EQ(g.boxes.size(), 1u);
    EXPECT_EQ(g.boxes[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(g.boxes[0].text.contains(QStringLiteral("chi_sim")))
        << g.boxes[0].text.toStdString();
    EXPECT_FALSE(g.window->batch_running());

    // Without forced OCR the PDF (text on every page) converts: the language is never needed.
    d.force_ocr_check()->setChecked(false);
    start(d)->click();
    ASSERT_TRUE(wait_for_box(2));
    EXPECT_EQ(f.boxes[1].title, QStringLiteral("完成"));
    EXPECT_TRUE(f.doc_log().contains(QStringLiteral("[OK] report.pdf -> report.txt")));
}

// One batch at a time for both tabs; either tab's stop button stops it, and both tabs say so
// until it has stopped.
TEST_F(BatchWindow, OneBatchForBothTabsAndOneStopForBoth) {
    auto& d = f.doc();
    auto& i = f.img();
    i.task_list()->add_paths({src});
    f.window->add_paths({src + "/utf8.txt"});
    start(i)->click();
    ASSERT_TRUE(f.window->batch_running());
    EXPECT_EQ(i.progress()->status(), QStringLiteral("正在提取…"));
    EXPECT_TRUE(stop(d)->isEnabled());
    f.window->start_batch(&d);  // the image batch still runs
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("当前任务正在执行中。"));

    stop(d)->click();  // the document tab's button stops the image batch
    EXPECT_EQ(i.progress()->status(), QStringLiteral("正在停止…"));
    EXPECT_EQ(d.progress()->status(), QStringLiteral("正在停止…"));
    ASSERT_TRUE(wait_for_box(2));
    EXPECT_EQ(f.boxes[1].title, QStringLiteral("已停止"));
    EXPECT_TRUE(i.progress()->status().endsWith(QStringLiteral("（已停止）")));
    EXPECT_EQ(d.progress()->status(), QStringLiteral("待机…"));
    EXPECT_TRUE(f.img_log().contains(QStringLiteral("开始图片 OCR：输出目录 = ")));
    EXPECT_TRUE(f.doc_log().indexOf(QStringLiteral("开始转换")) < 0);
}
