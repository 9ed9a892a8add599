// The busy state, the logs and the pump that turns worker messages into what the window shows.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <thread>

#include "app/app_fixture.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;

namespace {

std::vector<QWidget*> busy_controls(UnifiedDocConverterApp& a) {
    return {a.btn_add_file,   a.btn_add_dir,   a.btn_remove,       a.btn_clear,
            a.out_entry,      a.btn_start,     a.img_btn_add_file, a.img_btn_add_dir,
            a.img_btn_remove, a.img_btn_clear, a.img_out_entry,    a.img_btn_start};
}

std::vector<QWidget*> always_live(UnifiedDocConverterApp& a) {
    return {a.btn_pick_out,       a.img_btn_pick_out,    a.format_menu, a.chk_open_folder,
            a.chk_extract_images, a.lang_entry,          a.dpi_entry,   a.chk_force_ocr,
            a.img_lang_menu,      a.img_chk_open_folder, a.listbox,     a.img_listbox};
}

}  // namespace

TEST(MessagePump, SetBusySwitchesBothTabsAndNothingElse) {
    AppFixture f;
    auto& a = *f.app;
    a.set_busy(true);
    for (QWidget* w : busy_controls(a))
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(a.btn_stop->isEnabled());
    EXPECT_TRUE(a.img_btn_stop->isEnabled());
    for (QWidget* w : always_live(a)) EXPECT_TRUE(w->isEnabled());
    a.set_busy(false);
    for (QWidget* w : busy_controls(a)) EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(a.btn_stop->isEnabled());
    EXPECT_FALSE(a.img_btn_stop->isEnabled());
}

TEST(MessagePump, LogDropsTrailingWhiteSpaceOnly) {
    AppFixture f;
    f.app->append_log(QStringLiteral("  first \u3000\n\n"));
    f.app->append_log(QString());
    f.app->append_log(QStringLiteral("third\t"), QStringLiteral("doc"));
    f.app->append_log(QStringLiteral("image line  "), QStringLiteral("img"));
    EXPECT_EQ(f.doc_log(), QStringLiteral("  first\n\nthird\n"));
    EXPECT_EQ(f.img_log(), QStringLiteral("image line\n"));
    EXPECT_TRUE(f.app->log->isReadOnly());
}

TEST(MessagePump, HandlesEveryKindInOrder) {
    AppFixture f;
    auto& a = *f.app;
    struct Step {
        WorkerMessage msg;
        const char* status;  // expected status line of the message's tab
        double progress;     // expected progress of the message's tab
    };
    const Step steps[] = {
        {WorkerMessage::status("处理 1/3: a.pdf", 0.0, "doc"), "处理 1/3: a.pdf", 0.0},
        {WorkerMessage::log("[OK] a.pdf -> a.txt", "doc"), "处理 1/3: a.pdf", 0.0},
        {WorkerMessage::progress_value(100.0 / 3, "doc"), "处理 1/3: a.pdf", 100.0 / 3},
        {WorkerMessage::status("only the text", std::nullopt, "doc"), "only the text", 100.0 / 3},
        {WorkerMessage{"progress", QString("not a number"), std::nullopt, "doc"}, "only the text",
         100.0 / 3},
        {WorkerMessage{"progress", QString("66.5"), std::nullopt, "doc"}, "only the text", 66.5},
        {WorkerMessage{"progress", std::monostate{}, std::nullopt, "doc"}, "only the text", 66.5},
        {WorkerMessage::status("处理 1/1: x.png", 0.0, "img"), "处理 1/1: x.png", 0.0},
        {WorkerMessage::progress_value(100, "img"), "处理 1/1: x.png", 100.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.status);
        a.queue->put(s.msg);
        a.process_queue();
        const bool doc = s.msg.which == "doc";
        EXPECT_EQ((doc ? a.status_var : a.img_status_var).get(), QString::fromUtf8(s.status));
        EXPECT_DOUBLE_EQ((doc ? a.progress_var : a.img_progress_var).get(), s.progress);
    }
    EXPECT_EQ(f.doc_log(), QStringLiteral("[OK] a.pdf -> a.txt\n"));
    EXPECT_EQ(a.status_label->text(), QStringLiteral("only the text"));
    EXPECT_EQ(a.progress_bar->value(), 665);
    EXPECT_TRUE(f.boxes.empty());
}

TEST(MessagePump, MessagesFromAnotherThreadAreAllShownInOrderAtTheNextPass) {
    AppFixture f;
    auto queue = f.app->queue;
    std::thread worker([queue] {
        for (int i = 0; i < 500; ++i) {
            queue->put(WorkerMessage::log(QStringLiteral("line %1").arg(i), "img"));
        }
    });
    worker.join();
    f.app->process_queue();
    const QStringList lines = f.img_log().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 499");
}

TEST(MessagePump, TheTimerDrainsTheQueueEvery100Ms) {
    AppFixture f;
    f.app->queue->put(WorkerMessage::log("from the worker", "doc"));
    QElapsedTimer t;
    t.start();
    while (f.doc_log().isEmpty() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(f.doc_log(), QStringLiteral("from the worker\n"));
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(MessagePump, EndOfBatchBoxesAndOpeningTheFolder) {
    QTemporaryDir tmp;
    const QString existing = tmp.path();
    const QString gone = tmp.filePath("deleted-during-run");
    struct Case {
        const char* name;
        WorkerMessage::Payload payload;
        const char* title;
        const char* text;
        bool opens;
    };
    const Case cases[] = {
        {"finished, open", DonePayload{true, existing, false}, "完成", "处理完成。", true},
        {"finished, option off", DonePayload{false, existing, false}, "完成", "处理完成。", false},
        {"stopped still opens", DonePayload{true, existing, true}, "已停止",
         "已停止处理（当前文件处理完成后停止）。", true},
        {"folder gone", DonePayload{true, gone, false}, "完成", "处理完成。", false},
        {"no folder", DonePayload{true, QString(), false}, "完成", "处理完成。", false},
        {"no map at all", std::monostate{}, "完成", "处理完成。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        f.app->set_busy(true);
        f.app->queue->put(WorkerMessage{"done", c.payload, std::nullopt, "img"});
        f.app->process_queue();
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_EQ(f.boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(f.boxes[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(f.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(f.opened, c.opens ? QStringList{existing} : QStringList{});
        // Both tabs are idle again, whichever tab's batch ended.
        EXPECT_TRUE(f.app->btn_start->isEnabled());
        EXPECT_TRUE(f.app->img_btn_start->isEnabled());
        EXPECT_FALSE(f.app->btn_stop->isEnabled());
    }
}

TEST(MessagePump, TheWorkerSeesTheOpenFolderOptionAndProgressAsTheyAreNow) {
    AppFixture f;
    auto& a = *f.app;
    EXPECT_TRUE(a.open_folder_after_mirror->get());
    a.chk_open_folder->click();
    EXPECT_FALSE(a.open_folder_after.get());
    EXPECT_FALSE(a.open_folder_after_mirror->get());
    a.img_chk_open_folder->click();
    EXPECT_FALSE(a.image_open_folder_after_mirror->get());
    a.queue->put(WorkerMessage::progress_value(42, "doc"));
    a.process_queue();
    EXPECT_DOUBLE_EQ(a.progress_mirror->get(), 42);
}
