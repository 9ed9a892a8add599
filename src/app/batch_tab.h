#pragma once

#include <QString>
#include <QWidget>

#include "engine/batch_request.h"

class QCheckBox;
class QGridLayout;

namespace lx {

class BatchJob;
struct DesktopDialogs;
class LogView;
class OutputFolderRow;
class ProgressPanel;
class StartStopRow;
class TaskListPanel;

// What both tabs are built from, top to bottom: the task list, the output folder, the tab's
// own options (with the open-folder tick), the progress, start and stop, and the log. The tab
// tells its batch as a request; the window runs it.
class BatchTab : public QWidget {
    Q_OBJECT

public:
    BatchKind kind() const { return kind_; }

    // The batch the widgets describe now, without the tool paths.
    virtual BatchRequest request() const = 0;

    // A batch of this tab starts: "正在转换…" or "正在提取…", the bar at 0.
    void show_start();
    // The batch did not start after all: the status and bar as they were before show_start.
    void cancel_start();
    // Shows the job's log lines, status and progress from now on; from another thread they
    // arrive queued, in the order sent.
    void follow(const BatchJob& job);
    // A stop was asked for while a batch (of either tab) runs: "正在停止…".
    void show_stopping();
    // The batch has ended: the last status the job sent after the stop (its final one) is
    // shown; without one, a status still saying "正在停止…" shows what it showed before.
    void end_stopping();

    // "完成后打开输出目录".
    bool open_folder_after() const;
    // A running batch (of either tab) turns off what would change it.
    void set_busy(bool busy);
    // Shows the default output folder for the list, unless the user chose one.
    void refresh_default_output();

    TaskListPanel* task_list() const { return task_list_; }
    OutputFolderRow* output_row() const { return output_row_; }
    QCheckBox* open_folder_check() const { return open_folder_check_; }
    // "保留子文件夹结构": files found by adding a folder go to the same subfolders.
    QCheckBox* keep_folders_check() const { return keep_folders_check_; }
    // "跳过已转换的文件": a file whose output is already in the folder is not converted again.
    QCheckBox* skip_done_check() const { return skip_done_check_; }
    ProgressPanel* progress() const { return progress_; }
    StartStopRow* start_stop() const { return start_stop_; }
    LogView* log() const { return log_; }

    // The tab's options, in a grid whose columns line up across its rows: the tab's own
    // options above, and in its last row the ticks both tabs have: 完成后打开输出目录 in
    // column 0, 保留子文件夹结构 in column 1 and 跳过已转换的文件 in column kCommonFreeColumn.
    // A cell keeps its place when its widget is hidden, so nothing moves when an option comes
    // and goes.
    static constexpr int kCommonFreeColumn = 2;
    QGridLayout* options_grid() const { return options_grid_; }
    int common_row() const { return common_row_; }

Q_SIGNALS:
    void startClicked();
    void stopClicked();

protected:
    BatchTab(BatchKind kind, const DesktopDialogs& dialogs, QWidget* parent);

    // What the tab writes; the default output folder's name follows it.
    virtual Target target() const = 0;
    // What both tabs' requests hold: kind, items with their subfolders, folder, target.
    BatchRequest base_request() const;
    // The options' frame, its grid with the common ticks in place in row common_row, for the
    // tab to fill the rows above.
    QWidget* make_options_frame(int common_row);
    // A label and a drop-down side by side, as one cell of the options grid.
    static QWidget* labelled(const QString& label, QWidget* field);
    // Places the rows, making the progress, start/stop and log frames; options is the frame
    // of make_options_frame, extra an optional frame below it. Called once by each tab's
    // constructor.
    void lay_out(QWidget* options, QWidget* extra);

private:
    BatchKind kind_;
    TaskListPanel* task_list_;
    OutputFolderRow* output_row_;
    QCheckBox* open_folder_check_;
    QCheckBox* keep_folders_check_;
    QGridLayout* options_grid_ = nullptr;
    int common_row_ = 0;
    QCheckBox* skip_done_check_;
    ProgressPanel* progress_ = nullptr;
    StartStopRow* start_stop_ = nullptr;
    LogView* log_ = nullptr;
    QString status_before_start_;
    QString status_before_stop_;
    bool stopping_ = false;
    QString status_held_;  // the job's last status since the stop press
    double progress_before_start_ = 0.0;
};

}  // namespace lx
