#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/bound_variable.h"
#include "common/stop_flag.h"
#include "engine/live_value.h"
#include "engine/message_queue.h"
#include "engine/worker_handle.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace lx {

// The whole state of the window: both tabs, their settings, the task lists, the queue from the
// worker and the pump that drains it. It keeps the root window it is given.
class UnifiedDocConverterApp {
public:
    // Modal boxes go through one function so that tests can see them without a person.
    using BoxFunction =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;
    // Opens a folder in the desktop's file manager without waiting for it.
    using FolderOpener = std::function<void(const QString& dir)>;
    // Folder and file pickers, replaceable in tests, opened at start_dir (empty: the
    // picker's own choice). An empty result means cancelled.
    using FilesPicker = std::function<QStringList(const QString& title, const QStringList& filters,
                                                  const QString& start_dir)>;
    using FolderPicker = std::function<QString(const QString& title, const QString& start_dir)>;

    explicit UnifiedDocConverterApp(QWidget* master);
    UnifiedDocConverterApp(const UnifiedDocConverterApp&) = delete;
    UnifiedDocConverterApp& operator=(const UnifiedDocConverterApp&) = delete;

    // Fields, in the order the constructor creates them.
    QWidget* master;
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<StopFlag> stop_event;
    WorkerHandle worker_thread;
    QStringList task_items;
    bool user_set_output = false;
    BoundVariable<QString> output_folder{QString()};
    BoundVariable<QString> target_format{QStringLiteral("txt")};
    BoundVariable<bool> open_folder_after{true};
    BoundVariable<QString> ocr_lang{QStringLiteral("中文")};
    BoundVariable<QString> pdf_dpi{QStringLiteral("200")};  // the DPI entry's text
    BoundVariable<bool> force_ocr{false};
    BoundVariable<bool> extract_images_var{false};
    QStringList image_items;
    bool image_user_set_output = false;
    BoundVariable<QString> image_output_folder{QString()};
    BoundVariable<bool> image_open_folder_after{true};
    BoundVariable<QString> image_lang{QStringLiteral("中文（简体+英文）")};

    // Created while the tabs are built.
    BoundVariable<double> progress_var{0.0};
    BoundVariable<QString> status_var{QStringLiteral("待机…")};
    BoundVariable<double> img_progress_var{0.0};
    BoundVariable<QString> img_status_var{QStringLiteral("待机…")};

    // What a running batch reads after its loop, mirrored for the worker thread.
    std::shared_ptr<LiveValue<bool>> open_folder_after_mirror;
    std::shared_ptr<LiveValue<bool>> image_open_folder_after_mirror;
    std::shared_ptr<LiveValue<double>> progress_mirror;
    std::shared_ptr<LiveValue<double>> img_progress_mirror;

    // Widgets.
    QTabWidget* nb = nullptr;
    QWidget* tab_convert = nullptr;
    QWidget* tab_image = nullptr;
    QLabel* footer = nullptr;

    QPushButton* btn_add_file = nullptr;
    QPushButton* btn_add_dir = nullptr;
    QPushButton* btn_remove = nullptr;
    QPushButton* btn_clear = nullptr;
    QListWidget* listbox = nullptr;
    QLineEdit* out_entry = nullptr;
    QPushButton* btn_pick_out = nullptr;
    QComboBox* format_menu = nullptr;
    QCheckBox* chk_open_folder = nullptr;
    QCheckBox* chk_extract_images = nullptr;
    QLineEdit* lang_entry = nullptr;
    QLineEdit* dpi_entry = nullptr;
    QCheckBox* chk_force_ocr = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_stop = nullptr;
    QPlainTextEdit* log = nullptr;

    QPushButton* img_btn_add_file = nullptr;
    QPushButton* img_btn_add_dir = nullptr;
    QPushButton* img_btn_remove = nullptr;
    QPushButton* img_btn_clear = nullptr;
    QListWidget* img_listbox = nullptr;
    QLineEdit* img_out_entry = nullptr;
    QPushButton* img_btn_pick_out = nullptr;
    QComboBox* img_lang_menu = nullptr;
    QCheckBox* img_chk_open_folder = nullptr;
    QProgressBar* img_progress_bar = nullptr;
    QLabel* img_status_label = nullptr;
    QPushButton* img_btn_start = nullptr;
    QPushButton* img_btn_stop = nullptr;
    QPlainTextEdit* img_log = nullptr;

    BoxFunction show_box;
    FolderOpener open_folder;
    FilesPicker pick_files;
    FolderPicker pick_folder;

    void build_ui();
    void build_tab_convert();
    void build_tab_image();
    void refresh_listbox();
    void refresh_img_listbox();
    void set_busy(bool busy);
    void append_log(const QString& msg, const QString& which = QStringLiteral("doc"));
    void process_queue();

    // Task lists.
    void init_dnd(QWidget* widget, const QString& kind);
    void add_paths(const QStringList& paths);
    void add_files();
    void add_dir();
    void remove_selected();
    void clear_list();
    void on_drop_docs(const QStringList& paths);
    void add_image_paths(const QStringList& paths);
    void add_images();
    void add_image_dir();
    void remove_selected_images();
    void clear_image_list();
    void on_drop_images(const QStringList& paths);

    // Output folders.
    void refresh_default_output();
    void refresh_image_default_output();
    void pick_output_dir();
    void pick_image_output_dir();
    void on_drop_output_dir(const QStringList& paths);
    void on_drop_image_output_dir(const QStringList& paths);

    // Batches.
    void start_conversion();
    void stop();
    void start_image_ocr();

private:
    void handle_message(const WorkerMessage& msg);
    void end_of_batch(const WorkerMessage& msg);
    void schedule_pump();
};

}  // namespace lx
