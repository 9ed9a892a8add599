// Starting and stopping batches from the window, with the real engine behind it.
#include <gtest/gtest.h>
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
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;
using lx::test::data_path;
using lx::test::write_file;

namespace {

class BatchWindow : public ::testing::Test {
protected:
    void SetUp() override {
        discover_tools();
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

    QTemporaryDir tmp;
    QString src;
    AppFixture f;
};

}  // namespace

TEST_F(BatchWindow, ADocumentBatchFromTheStartButtonToTheEndBox) {
    auto& a = *f.app;
    a.add_paths({src + "/utf8.txt", src + "/report.docx"});
    QMetaObject::invokeMethod(a.format_menu, "activated", Q_ARG(int, 1));  // docx
    const QString out = a.output_folder.get();
    ASSERT_EQ(out, QDir::toNativeSeparators(src + QStringLiteral("/转换输出_DOCX")));

    a.btn_start->click();
    EXPECT_FALSE(a.btn_start->isEnabled());
    EXPECT_FALSE(a.img_btn_start->isEnabled());
    EXPECT_TRUE(a.btn_stop->isEnabled());
    EXPECT_EQ(a.status_var.get(), QStringLiteral("正在转换…"));
    ASSERT_TRUE(wait_for_box());

    EXPECT_EQ(f.boxes[0].title, QStringLiteral("完成"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("处理完成。"));
    EXPECT_EQ(f.opened, QStringList{out});
    EXPECT_TRUE(a.btn_start->isEnabled());
    EXPECT_FALSE(a.btn_stop->isEnabled());
    EXPECT_EQ(log_lines(),
              QStringList({"已添加 2 个文件。", QString(50, '='),
                           QStringLiteral("开始转换：目标格式 = docx  输出目录 = ") + out,
                           QStringLiteral("[OK] utf8.txt -> utf8.docx"),
                           QStringLiteral("[跳过] report.docx 已是 DOCX")}));
    EXPECT_EQ(a.status_label->text(), QStringLiteral("完成：成功 1，跳过 1，失败 0"));
    EXPECT_DOUBLE_EQ(a.progress_var.get(), 100.0);
    EXPECT_TRUE(QFile::exists(out + "/utf8.docx"));
}

TEST_F(BatchWindow, StartRefusals) {
    auto& a = *f.app;
    a.start_conversion();
    a.start_image_ocr();
    a.add_paths({src + "/utf8.txt"});
    a.out_entry->setText(QStringLiteral(" \u3000"));
    Q_EMIT a.out_entry->textEdited(a.out_entry->text());
    a.start_conversion();
    write_file(tmp.filePath("a-file"), "x");
    a.output_folder.set(tmp.filePath("a-file/sub"));
    a.start_conversion();
    ASSERT_EQ(f.boxes.size(), 4u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("错误"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("请先添加文件或文件夹"));
    EXPECT_EQ(f.boxes[1].text, QStringLiteral("请先添加图片或文件夹"));
    EXPECT_EQ(f.boxes[2].text, QStringLiteral("请设置输出目录"));
    EXPECT_TRUE(f.boxes[3].text.startsWith(QStringLiteral("无法创建输出目录：")));
    EXPECT_TRUE(a.btn_start->isEnabled());
    EXPECT_FALSE(a.worker_thread.exists());
    EXPECT_EQ(log_lines(), QStringList{QStringLiteral("已添加 1 个文件。")});
}

// A language without Tesseract data keeps a batch that may need OCR from starting; a document
// batch without a PDF, or one that turns PDFs into nothing (target PDF), needs no OCR.
TEST_F(BatchWindow, MissingOcrLanguageRefusesTheStart) {
    auto& a = *f.app;
    ASSERT_TRUE(QFile::copy(data_path("pdf/three_pages.pdf"), src + "/report.pdf"));
    a.output_folder.set(tmp.filePath("out"));
    a.image_output_folder.set(tmp.filePath("out"));
    a.ocr_lang.set(QStringLiteral("jpn+eng"));
    a.image_lang.set(QStringLiteral("abc"));
    a.add_image_paths({src + "/a.png"});
    a.add_paths({src + "/report.pdf"});
    a.start_conversion();
    a.start_image_ocr();
    ASSERT_EQ(f.boxes.size(), 2u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("错误"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("缺少 OCR 语言数据：jpn。已安装：chi_sim, eng"));
    EXPECT_EQ(f.boxes[1].title, QStringLiteral("错误"));
    EXPECT_EQ(f.boxes[1].text, QStringLiteral("缺少 OCR 语言数据：abc。已安装：chi_sim, eng"));
    EXPECT_FALSE(a.worker_thread.exists());
    EXPECT_TRUE(a.btn_start->isEnabled());

    a.target_format.set(QStringLiteral("PDF"));
    a.start_conversion();
    ASSERT_TRUE(wait_for_box(3));
    EXPECT_EQ(f.boxes[2].title, QStringLiteral("完成"));
}

TEST_F(BatchWindow, OneWorkerForBothTabsAndOneStopForBoth) {
    auto& a = *f.app;
    a.add_image_paths({src});
    a.add_paths({src + "/utf8.txt"});
    a.start_image_ocr();
    ASSERT_TRUE(a.worker_thread.is_alive());
    a.start_conversion();  // the image batch still runs
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(f.boxes[0].text, QStringLiteral("当前任务正在执行中。"));

    a.btn_stop->click();  // the document tab's button stops the image batch
    EXPECT_EQ(a.status_var.get(), QStringLiteral("正在停止（当前文件完成后停止）…"));
    ASSERT_TRUE(wait_for_box(2));
    EXPECT_EQ(f.boxes[1].title, QStringLiteral("已停止"));
    EXPECT_TRUE(a.img_status_var.get().endsWith(QStringLiteral("（已停止）")));
    EXPECT_EQ(a.status_var.get(), QStringLiteral("正在停止（当前文件完成后停止）…"));
    EXPECT_TRUE(f.img_log().contains(QStringLiteral("开始图片 OCR：输出目录 = ")));
    EXPECT_TRUE(f.doc_log().indexOf(QStringLiteral("开始转换")) < 0);
}
