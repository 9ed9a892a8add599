#include "app/batch_tab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/log_view.h"
#include "app/output_folder_row.h"
#include "app/progress_panel.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
#include "engine/batch_job.h"
#include "engine/output_folder.h"

namespace lx {

BatchTab::BatchTab(BatchKind kind, const DesktopDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      task_list_(new TaskListPanel(kind, dialogs, this)),
      output_row_(new OutputFolderRow(dialogs, this)),
      open_folder_check_(ui::make_check(QStringLiteral("完成后打开输出目录"), 11, this)),
      keep_folders_check_(ui::make_check(QStringLiteral("保留子文件夹结构"), 11, this)),
      skip_done_check_(ui::make_check(QStringLiteral("跳过已转换的文件"), 11, this)) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QLatin1String(ui::kBackground)));
    setPalette(pal);
    setAutoFillBackground(true);

    open_folder_check_->setChecked(true);

    connect(task_list_, &TaskListPanel::pathsChanged, this, &BatchTab::refresh_default_output);
}

void BatchTab::show_start() {
    status_before_start_ = progress_->status();
    progress_before_start_ = progress_->progress();
    progress_->set_status(kind_info(kind_).running_status);
    progress_->set_progress(0.0);
}

void BatchTab::cancel_start() {
    progress_->set_status(status_before_start_);
    progress_->set_progress(progress_before_start_);
}

void BatchTab::follow(const BatchJob& job) {
    connect(&job, &BatchJob::logLine, log_, &LogView::append_line);
    // After a stop press the status says "正在停止…" until the batch has ended: the job's
    // later lines (the next page of an OCR) are kept back, and the last of them, the final
    // status sent just before `finished`, is shown by end_stopping.
    connect(&job, &BatchJob::statusChanged, this,
            [this](const QString& text, std::optional<double> percent) {
                if (!stopping_) return progress_->show_status(text, percent);
                status_held_ = text;
                if (percent) progress_->set_progress(*percent);
            });
    connect(&job, &BatchJob::progressChanged, progress_, &ProgressPanel::set_progress);
}

void BatchTab::show_stopping() {
    if (progress_->status() != stopping_status_text()) status_before_stop_ = progress_->status();
    progress_->set_status(stopping_status_text());
    stopping_ = true;
}

void BatchTab::end_stopping() {
    if (!status_held_.isEmpty()) {
        progress_->set_status(status_held_);
    } else if (progress_->status() == stopping_status_text()) {
        progress_->set_status(status_before_stop_);
    }
    stopping_ = false;
    status_held_.clear();
}

BatchRequest BatchTab::base_request() const {
    BatchRequest r;
    r.kind = kind_;
    r.items = task_list_->paths();
    r.out_dir = output_row_->folder();
    r.target = target();
    r.keep_folders = keep_folders_check_->isChecked();
    if (r.keep_folders) r.subfolders = task_list_->subfolders();
    r.skip_done = skip_done_check_->isChecked();
    return r;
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
    output_row_->show_default(default_output_folder(kind_, task_list_->paths(), target()));
}

QWidget* BatchTab::make_options_frame(int common_row) {
    common_row_ = common_row;
    auto* frame = new QWidget;
    options_grid_ = new QGridLayout(frame);
    options_grid_->setContentsMargins(0, 0, 0, 0);
    options_grid_->setHorizontalSpacing(22);
    options_grid_->setVerticalSpacing(6);
    options_grid_->addWidget(open_folder_check_, common_row, 0, Qt::AlignLeft);
    options_grid_->addWidget(keep_folders_check_, common_row, 1, Qt::AlignLeft);
    options_grid_->addWidget(skip_done_check_, common_row, kCommonFreeColumn, Qt::AlignLeft);
    // The columns keep their natural widths; what is left goes to the right.
    options_grid_->setColumnStretch(8, 1);
    return frame;
}

QWidget* BatchTab::labelled(const QString& label, QWidget* field) {
    auto* cell = new QWidget;
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(ui::make_label(label, 11, cell));
    h->addWidget(field);
    return cell;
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
    progress_ = new ProgressPanel(kind_info(kind_).progress_title, this);
    start_stop_ = new StartStopRow(kind_info(kind_).start_label, this);
    log_ = new LogView(this);
    connect(task_list_, &TaskListPanel::logLine, log_, &LogView::append_line);
    connect(start_stop_, &StartStopRow::startClicked, this, &BatchTab::startClicked);
    connect(start_stop_, &StartStopRow::stopClicked, this, &BatchTab::stopClicked);
    v->addWidget(progress_, 0);
    v->addWidget(start_stop_, 0, Qt::AlignHCenter);
    v->addWidget(log_, 0);
}

}  // namespace lx
