// The busy state, the logs and how the window shows what a batch job reports: the job's
// signals are sent here by the test, from this thread or another one.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <thread>

#include "app/app_fixture.h"
#include "app/log_view.h"
#include "app/output_folder_row.h"
#include "app/progress_panel.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "engine/batch_job.h"
#include "engine/batch_request.h"

using namespace lx;
using lx::test::AppFixture;

namespace {

std::vector<QWidget*> busy_controls(BatchTab& t) {
    TaskListPanel* list = t.task_list();
    return {list->add_files_button(), list->add_folder_button(), list->remove_button(),
            list->clear_button(),     t.output_row()->entry(),   t.start_stop()->start_button()};
}

std::vector<QWidget*> always_live(AppFixture& f) {
    DocumentTab& d = f.doc();
    ImageTab& i = f.img();
    return {d.output_row()->pick_button(),
            i.output_row()->pick_button(),
            d.format_menu(),
            d.open_folder_check(),
            d.extract_images_check(),
            d.language_entry(),
            d.dpi_entry(),
            d.force_ocr_check(),
            i.language_menu(),
            i.open_folder_check(),
            d.task_list()->list(),
            i.task_list()->list()};
}

// A job as the window gets it, not started: the test sends its signals.
std::shared_ptr<BatchJob> job_for(BatchKind kind, const QString& out_dir) {
    BatchPlan plan;
    plan.kind = kind;
    plan.items = {QStringLiteral("/nowhere/a.txt")};
    plan.out_dir = out_dir;
    return make_batch_job(std::move(plan));
}

}  // namespace

TEST(BatchSignals, SetBusySwitchesBothTabsAndNothingElse) {
    AppFixture f;
    f.window->set_busy(true);
    for (BatchTab* tab : {static_cast<BatchTab*>(&f.doc()), static_cast<BatchTab*>(&f.img())}) {
        for (QWidget* w : busy_controls(*tab))
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_TRUE(tab->start_stop()->stop_button()->isEnabled());
    }
    for (QWidget* w : always_live(f)) EXPECT_TRUE(w->isEnabled());
    f.window->set_busy(false);
    for (BatchTab* tab : {static_cast<BatchTab*>(&f.doc()), static_cast<BatchTab*>(&f.img())}) {
        for (QWidget* w : busy_controls(*tab)) EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(tab->start_stop()->stop_button()->isEnabled());
    }
}

TEST(BatchSignals, LogDropsTrailingWhiteSpaceOnly) {
    AppFixture f;
    LogView* log = f.doc().log();
    log->append_line(QStringLiteral("  first \u3000\n\n"));
    log->append_line(QString());
    log->append_line(QStringLiteral("third\t"));
    f.img().log()->append_line(QStringLiteral("image line  "));
    EXPECT_EQ(f.doc_log(), QStringLiteral("  first\n\nthird\n"));
    EXPECT_EQ(f.img_log(), QStringLiteral("image line\n"));
    EXPECT_TRUE(log->editor()->isReadOnly());
}

TEST(BatchSignals, EverySignalShowsOnTheTabThatRunsTheJob) {
    AppFixture f;
    auto job = job_for(BatchKind::Documents, QStringLiteral("/nowhere/out"));
    f.window->follow_job(&f.doc(), job);
    struct Step {
        std::function<void()> send;
        const char* status;  // the document tab's status line afterwards
        double progress;     // and its progress
    };
    const Step steps[] = {
        {[&] { Q_EMIT job->statusChanged(QStringLiteral("处理 1/3: a.pdf"), 0.0); },
         "处理 1/3: a.pdf", 0.0},
        {[&] { Q_EMIT job->logLine(QStringLiteral("[OK] a.pdf -> a.txt")); }, "处理 1/3: a.pdf",
         0.0},
        {[&] { Q_EMIT job->progressChanged(100.0 / 3); }, "处理 1/3: a.pdf", 33.3},
        {[&] { Q_EMIT job->statusChanged(QStringLiteral("only the text"), std::nullopt); },
         "only the text", 33.3},
        {[&] { Q_EMIT job->progressChanged(66.5); }, "only the text", 66.5},
        {[&] { Q_EMIT job->statusChanged(QStringLiteral("处理 2/3: b.pdf"), 150.0); },
         "处理 2/3: b.pdf", 100.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.status);
        s.send();
        EXPECT_EQ(f.doc().progress()->status(), QString::fromUtf8(s.status));
        EXPECT_DOUBLE_EQ(f.doc().progress()->progress(), s.progress);
    }
    EXPECT_EQ(f.doc_log(), QStringLiteral("[OK] a.pdf -> a.txt\n"));
    EXPECT_EQ(f.doc().progress()->bar()->value(), 1000);
    // The other tab shows nothing of it; the batch runs until its `finished`.
    EXPECT_EQ(f.img().progress()->status(), QStringLiteral("待机…"));
    EXPECT_EQ(f.img().progress()->bar()->value(), 0);
    EXPECT_TRUE(f.img_log().isEmpty());
    EXPECT_TRUE(f.boxes.empty());
    EXPECT_TRUE(f.window->batch_running());
}

// The job runs on a pool thread: what it sends is queued for the window's thread, all of it,
// in order, and nothing touches a widget from the job's thread.
TEST(BatchSignals, SignalsFromAnotherThreadArriveQueuedAndInOrder) {
    AppFixture f;
    auto job = job_for(BatchKind::Images, QStringLiteral("/nowhere/out"));
    f.window->follow_job(&f.img(), job);
    std::thread worker([job] {
        for (int i = 0; i < 500; ++i) Q_EMIT job->logLine(QStringLiteral("line %1").arg(i));
        Q_EMIT job->statusChanged(QStringLiteral("完成：成功 500，失败 0"), 100.0);
        Q_EMIT job->finished(BatchResult{500, 0, 0, false});
    });
    worker.join();
    EXPECT_TRUE(f.img_log().isEmpty());
    EXPECT_TRUE(f.window->batch_running());
    QCoreApplication::processEvents();
    const QStringList lines = f.img_log().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 499");
    EXPECT_EQ(f.img().progress()->status(), QStringLiteral("完成：成功 500，失败 0"));
    ASSERT_EQ(f.boxes.size(), 1u);  // finished came last
    EXPECT_FALSE(f.window->batch_running());
}

TEST(BatchSignals, EndOfBatchBoxesAndOpeningTheFolder) {
    QTemporaryDir tmp;
    const QString existing = tmp.path();
    const QString gone = tmp.filePath("deleted-during-run");
    struct Case {
        const char* name;
        bool open;
        QString dir;
        bool stopped;
        int cut;
        const char* title;
        const char* text;
        bool opens;
    };
    const Case cases[] = {
        {"finished, open", true, existing, false, 0, "完成", "处理完成。", true},
        {"finished, option off", false, existing, false, 0, "完成", "处理完成。", false},
        {"stopped still opens", true, existing, true, 0, "已停止",
         "已停止处理（当前文件处理完成后停止）。", true},
        {"stop cut a file", true, existing, true, 1, "已停止",
         "已停止处理。未完成的文件已保存为“（未完成）”文件。", true},
        {"folder gone", true, gone, false, 0, "完成", "处理完成。", false},
        {"no folder", true, QString(), false, 0, "完成", "处理完成。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        auto job = job_for(BatchKind::Images, c.dir);
        f.window->follow_job(&f.img(), job);
        f.img().open_folder_check()->setChecked(c.open);
        Q_EMIT job->finished(BatchResult{1, 0, 0, c.stopped, c.cut});
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_EQ(f.boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(f.boxes[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(f.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(f.opened, c.opens ? QStringList{existing} : QStringList{});
        // Both tabs are idle again, whichever tab's batch ended.
        EXPECT_FALSE(f.window->batch_running());
        EXPECT_TRUE(f.doc().start_stop()->start_button()->isEnabled());
        EXPECT_TRUE(f.img().start_stop()->start_button()->isEnabled());
        EXPECT_FALSE(f.doc().start_stop()->stop_button()->isEnabled());
    }
}

// A desktop that cannot open the folder is said once in the log, without a second box.
TEST(BatchSignals, AFolderTheDesktopCannotOpenIsLogged) {
    QTemporaryDir tmp;
    AppFixture f;
    f.open_failure = QStringLiteral("未找到文件管理器（xdg-open）");
    auto job = job_for(BatchKind::Documents, tmp.path());
    f.window->follow_job(&f.doc(), job);
    Q_EMIT job->finished(BatchResult{1, 0, 0, false});
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("完成"));
    EXPECT_EQ(
        f.doc_log().count(QStringLiteral("[WARN] 无法打开输出目录：未找到文件管理器（xdg-open）")),
        1);
}

// The open-folder tick is read when the batch ends, on the tab that ran it; a stopped batch's
// final status leaves the bar where it was.
TEST(BatchSignals, TheTickAtTheEndDecidesAndAStopKeepsTheProgress) {
    QTemporaryDir tmp;
    AppFixture f;
    auto job = job_for(BatchKind::Documents, tmp.path());
    f.window->follow_job(&f.doc(), job);
    f.img().open_folder_check()->setChecked(false);  // the other tab's tick does not count
    Q_EMIT job->progressChanged(42);
    f.doc().open_folder_check()->click();  // unticked during the batch
    Q_EMIT job->statusChanged(QStringLiteral("完成：成功 0，跳过 0，失败 0（已停止）"),
                              std::nullopt);
    Q_EMIT job->finished(BatchResult{0, 0, 0, true});
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.doc().progress()->bar()->value(), 420);
    EXPECT_EQ(f.doc().progress()->status(),
              QStringLiteral("完成：成功 0，跳过 0，失败 0（已停止）"));

    job = job_for(BatchKind::Images, tmp.path());
    f.window->follow_job(&f.img(), job);
    f.img().open_folder_check()->click();  // ticked during the batch
    Q_EMIT job->finished(BatchResult{1, 0, 0, false});
    EXPECT_EQ(f.opened, QStringList{tmp.path()});
}

// Either stop button asks the running job to stop; both tabs' status lines say so.
TEST(BatchSignals, StopAsksTheJobAndTellsOnItsTab) {
    AppFixture f;
    auto job = job_for(BatchKind::Images, QStringLiteral("/nowhere/out"));
    f.window->follow_job(&f.img(), job);
    f.doc().start_stop()->stop_button()->click();
    EXPECT_TRUE(job->stop_requested());
    EXPECT_EQ(f.img().progress()->status(), QStringLiteral("正在停止…"));
    EXPECT_EQ(f.doc().progress()->status(), QStringLiteral("正在停止…"));
    EXPECT_TRUE(f.window->batch_running());

    // The page loop sends its next status before it sees the stop: it is not shown, nor the
    // final one until the batch has ended; the bar still follows.
    Q_EMIT job->statusChanged(QStringLiteral("处理 1/1: a.pdf（OCR 第 1/18 页）"), 3.0);
    EXPECT_EQ(f.img().progress()->status(), QStringLiteral("正在停止…"));
    EXPECT_EQ(f.img().progress()->bar()->value(), 30);
    const QString final_text = QStringLiteral("完成：成功 0，跳过 0，失败 0，未完成 1（已停止）");
    Q_EMIT job->statusChanged(final_text, std::nullopt);
    EXPECT_EQ(f.img().progress()->status(), QStringLiteral("正在停止…"));
    Q_EMIT job->finished(BatchResult{0, 0, 0, true});
    EXPECT_EQ(f.img().progress()->status(), final_text);
    EXPECT_EQ(f.doc().progress()->status(), QStringLiteral("待机…"));

    // The next batch's statuses are shown again.
    job = job_for(BatchKind::Images, QStringLiteral("/nowhere/out"));
    f.window->follow_job(&f.img(), job);
    Q_EMIT job->statusChanged(QStringLiteral("处理 1/2: b.png"), 0.0);
    EXPECT_EQ(f.img().progress()->status(), QStringLiteral("处理 1/2: b.png"));
}
