#include "app/main_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/app_title.h"
#include "app/document_tab.h"
#include "app/image_tab.h"
#include "app/log_view.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
#include "common/text.h"
#include "engine/batch_job.h"
#include "engine/batch_request.h"
#include "engine/output_folder.h"

namespace lx {

namespace {

QString tool_state(const std::optional<QString>& path) {
    return path && !path->isEmpty() ? QStringLiteral("FOUND") : QStringLiteral("NOT FOUND");
}

}  // namespace

MainWindow::MainWindow(const ToolPaths& tools, QWidget* parent)
    : QWidget(parent), tools_(tools), dialogs_(desktop_dialogs(this)) {
    setWindowTitle(APP_TITLE);
    resize(860, 830);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QLatin1String(ui::kBackground)));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    tabs_ = new QTabWidget(this);
    root->addWidget(ui::padded(tabs_, 12, 12, 12, 12), 1);
    document_tab_ = new DocumentTab(dialogs_);
    document_tab_->set_layout_available(tools.soffice.has_value());
    image_tab_ = new ImageTab(dialogs_);
    tabs_->addTab(document_tab_, QStringLiteral("文件互转"));
    tabs_->addTab(image_tab_, QStringLiteral("图片文字提取"));
    tabs_->setCurrentWidget(document_tab_);

    footer_ =
        new QLabel(QStringLiteral("Tesseract: %1 | Tessdata: %2 | Poppler: %3 | PaddleOCR 模型: %4")
                       .arg(tool_state(tools.tesseract), tool_state(tools.tessdata),
                            tool_state(tools.poppler_bin), tool_state(tools.ppocr_models)),
                   this);
    footer_->setFont(ui::font(9));
    footer_->setStyleSheet(QStringLiteral("color: #666;"));
    root->addWidget(ui::padded(footer_, 16, 0, 16, 10), 0, Qt::AlignLeft);

    for (BatchTab* tab :
         {static_cast<BatchTab*>(document_tab_), static_cast<BatchTab*>(image_tab_)}) {
        connect(tab, &BatchTab::startClicked, this, [this, tab] { start_batch(tab); });
        // Either tab's stop button stops the one batch, whichever tab runs it.
        connect(tab, &BatchTab::stopClicked, this, &MainWindow::stop_batch);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::add_paths(const QStringList& paths) {
    document_tab_->task_list()->add_paths(paths);
}

void MainWindow::start_batch(BatchTab* tab) {
    if (batch_running()) {
        dialogs_.show_box(QMessageBox::Information, QStringLiteral("提示"),
                          QStringLiteral("当前任务正在执行中。"));
        return;
    }
    BatchRequest request = tab->request();
    request.tools = tools_;
    if (const std::optional<QString> refusal = check_request(request)) return refuse(*refusal);

    // The rest of the plan reads Tesseract's languages and makes the folder: off this thread.
    starting_ = true;
    stop_while_starting_ = false;
    set_busy(true);
    tab->show_start();
    QThreadPool::globalInstance()->start([request, tab, window = QPointer<MainWindow>(this)] {
        PlannedBatch result = plan_batch(request);
        QMetaObject::invokeMethod(
            qApp,
            [tab, window, result = std::move(result)]() mutable {
                if (window) window->planned(tab, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::refuse(const QString& text) {
    dialogs_.show_box(QMessageBox::Critical, QStringLiteral("错误"), text);
}

void MainWindow::planned(BatchTab* tab, PlannedBatch result) {
    starting_ = false;
    // A folder that cannot be made is said, rather than ending the start silently.
    const QString refusal = !result.plan                ? result.refusal
                            : result.plan->folder_error ? output_folder_refusal(*result.plan)
                                                        : QString();
    if (!refusal.isEmpty()) {
        set_busy(false);
        tab->cancel_start();
        document_tab_->end_stopping();
        image_tab_->end_stopping();
        return refuse(refusal);
    }
    follow_job(tab, make_batch_job(std::move(*result.plan)));
    // A stop pressed while the plan was made stops the batch before its first file.
    if (stop_while_starting_) stop_batch();
    BatchJob::start(job_);
}

void MainWindow::follow_job(BatchTab* tab, std::shared_ptr<BatchJob> job) {
    job_ = std::move(job);
    job_tab_ = tab;
    set_busy(true);
    // The job runs on a pool thread; the tab and this window, living on this thread, get its
    // signals queued.
    tab->follow(*job_);
    connect(job_.get(), &BatchJob::finished, this,
            [this, tab, folder = job_->out_dir()](const BatchResult& result) {
                end_batch(tab, folder, result);
            });
}

void MainWindow::stop_batch() {
    if (starting_) {
        stop_while_starting_ = true;
    } else if (job_) {
        job_->request_stop();
    } else {
        return;
    }
    // Both tabs say it: the stop is the window's, whichever tab runs the batch.
    document_tab_->show_stopping();
    image_tab_->show_stopping();
}

void MainWindow::end_batch(BatchTab* tab, const QString& folder, const BatchResult& result) {
    // The tick as it is now decides, not as it was at the start.
    const bool open = tab->open_folder_after();
    job_.reset();
    job_tab_ = nullptr;
    set_busy(false);
    document_tab_->end_stopping();
    image_tab_->end_stopping();
    if (result.stopped) {
        // Only a stop between files finished the file in hand; a cut file is said as such.
        dialogs_.show_box(QMessageBox::Information, QStringLiteral("已停止"),
                          result.cut > result.cut_unsaved
                              ? QStringLiteral("已停止处理。未完成的文件已保存为“（未完成）”文件。")
                          : result.cut > 0
                              ? QStringLiteral("已停止处理。当前文件的转换已取消，未保存输出。")
                              : QStringLiteral("已停止处理（当前文件处理完成后停止）。"));
    } else {
        dialogs_.show_box(QMessageBox::Information, QStringLiteral("完成"),
                          QStringLiteral("处理完成。"));
    }
    if (open && !folder.isEmpty() && QFileInfo(folder).isDir()) {
        if (const std::optional<QString> why = dialogs_.open_folder(folder)) {
            tab->log()->append_line(QStringLiteral("[WARN] 无法打开输出目录：%1").arg(*why));
        }
    }
}

void MainWindow::set_busy(bool busy) {
    document_tab_->set_busy(busy);
    image_tab_->set_busy(busy);
}

void MainWindow::set_box_function(DesktopDialogs::BoxFunction fn) {
    dialogs_.show_box = std::move(fn);
}

void MainWindow::set_folder_opener(DesktopDialogs::FolderOpener fn) {
    dialogs_.open_folder = std::move(fn);
}

void MainWindow::set_files_picker(DesktopDialogs::FilesPicker fn) {
    dialogs_.pick_files = std::move(fn);
}

void MainWindow::set_folder_picker(DesktopDialogs::FolderPicker fn) {
    dialogs_.pick_folder = std::move(fn);
}

}  // namespace lx
