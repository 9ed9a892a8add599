#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/desktop_dialogs.h"
#include "common/tool_paths.h"
#include "engine/batch_plan.h"
#include "engine/batch_result.h"

class QLabel;
class QTabWidget;

namespace lx {

class BatchJob;
class BatchTab;
class DocumentTab;
class ImageTab;

// The program's window: the two tabs and the footer naming the tools found at start-up. It
// starts one batch at a time for both tabs, shows its reports on the tab that started it and
// says at the end how it went.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(const ToolPaths& tools, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Files handed over by the desktop go onto the document list.
    void add_paths(const QStringList& paths);

    // Plans the tab's batch off this thread (plan_batch reads Tesseract's languages), then
    // refuses with a box or runs the batch on the thread pool. Busy from the press on.
    void start_batch(BatchTab* tab);
    // Asks the running batch to stop; a batch still being planned stops before its first file.
    void stop_batch();
    // Shows the job's reports on the tab and keeps the window busy until its `finished`; the
    // caller starts it. Signals from another thread arrive queued, in order.
    void follow_job(BatchTab* tab, std::shared_ptr<BatchJob> job);
    bool batch_running() const { return job_ != nullptr || starting_; }

    // The controls of both tabs that would change a running batch.
    void set_busy(bool busy);

    void set_box_function(DesktopDialogs::BoxFunction fn);
    void set_folder_opener(DesktopDialogs::FolderOpener fn);
    void set_files_picker(DesktopDialogs::FilesPicker fn);
    void set_folder_picker(DesktopDialogs::FolderPicker fn);

    QTabWidget* tabs() const { return tabs_; }
    DocumentTab* document_tab() const { return document_tab_; }
    ImageTab* image_tab() const { return image_tab_; }
    QLabel* footer() const { return footer_; }

private:
    // The plan for the tab's batch is ready: refuse, or run it.
    void planned(BatchTab* tab, PlannedBatch result);
    void refuse(const QString& text);
    void end_batch(BatchTab* tab, const QString& folder, const BatchResult& result);

    ToolPaths tools_;
    DesktopDialogs dialogs_;
    QTabWidget* tabs_;
    DocumentTab* document_tab_;
    ImageTab* image_tab_;
    QLabel* footer_;
    std::shared_ptr<BatchJob> job_;
    BatchTab* job_tab_ = nullptr;
    bool starting_ = false;             // a plan is being made
    bool stop_while_starting_ = false;  // stop was pressed while it was
};

}  // namespace lx
