#include "app/batch_tab.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "app/log_view.h"
#include "app/output_folder_row.h"
#include "app/progress_panel.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
#include "engine/batch_job.h"

namespace lx {

namespace {

bool documents(BatchKind kind) {
    return kind == BatchKind::Documents;
}

}  // namespace

BatchTab::BatchTab(BatchKind kind, const DesktopDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      task_list_(new TaskListPanel(kind, dialogs, this)),
      output_row_(new OutputFolderRow(dialogs, this)),
      open_folder_check_(ui::make_check(QStringLiteral("完成后打开输出目录"), 11, this)) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QLatin1String(ui::kBackground)));
    setPalette(pal);
    setAutoFillBackground(true);

    open_folder_check_->setChecked(true);

    connect(task_list_, &TaskListPanel::pathsChanged, this, &BatchTab::refresh_default_output);
}

QString BatchTab::empty_list_text() const {
    return documents(kind_) ? QStringLiteral("请先添加文件或文件夹")
                            : QStringLiteral("请先添加图片或文件夹");
}

void BatchTab::show_start() {
    progress_->set_status(documents(kind_) ? QStringLiteral("正在转换…")
                                           : QStringLiteral("正在提取…"));
    progress_->set_progress(0.0);
}

void BatchTab::follow(const BatchJob& job) {
    connect(&job, &BatchJob::logLine, log_, &LogView::append_line);
    connect(&job, &BatchJob::statusChanged, progress_, &ProgressPanel::show_status);
    connect(&job, &BatchJob::progressChanged, progress_, &ProgressPanel::set_progress);
}

void BatchTab::show_stopping() {
    progress_->set_status(stopping_status_text());
}

bool BatchTab::open_folder_after() const {
    return open_folder_check_->isChecked();
}

void BatchTab::set_busy(bool busy) {
    task_list_->set_busy(busy);
    output_row_->set_busy(busy);
    start_stop_->set_busy(busy);
}

void BatchTab::refresh_default_output() {
    output_row_->show_default(default_output_folder(kind_, task_list_->paths(), target_format()));
}

void BatchTab::lay_out(QWidget* options, QWidget* extra) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(task_list_, 1);
    v->addWidget(output_row_, 0);
    v->addWidget(ui::padded(options, 16, 0, 16, 8), 0);
    if (extra) v->addWidget(ui::padded(extra, 16, 0, 16, 10), 0);
    // Made here so that the frames are children of the tab in the order they are shown.
    progress_ = new ProgressPanel(
        documents(kind_) ? QStringLiteral("转换进度") : QStringLiteral("提取进度"), this);
    start_stop_ = new StartStopRow(
        documents(kind_) ? QStringLiteral("开始转换") : QStringLiteral("开始提取"), this);
    log_ = new LogView(this);
    connect(task_list_, &TaskListPanel::logLine, log_, &LogView::append_line);
    connect(start_stop_, &StartStopRow::startClicked, this, &BatchTab::startClicked);
    connect(start_stop_, &StartStopRow::stopClicked, this, &BatchTab::stopClicked);
    v->addWidget(progress_, 0);
    v->addWidget(start_stop_, 0, Qt::AlignHCenter);
    v->addWidget(log_, 0);
}

}  // namespace lx
