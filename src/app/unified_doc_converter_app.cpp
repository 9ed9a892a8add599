#include "app/unified_doc_converter_app.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_title.h"
#include "app/ui_style.h"
#include "common/startup_values.h"
#include "common/text.h"

namespace lx {

namespace {

void show_box_modal(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString tool_state(const std::optional<QString>& path) {
    return path && !path->isEmpty() ? QStringLiteral("FOUND") : QStringLiteral("NOT FOUND");
}

}  // namespace

UnifiedDocConverterApp::UnifiedDocConverterApp(QWidget* master_window)
    : master(master_window),
      queue(std::make_shared<MessageQueue>()),
      stop_event(std::make_shared<StopFlag>()),
      open_folder_after_mirror(std::make_shared<LiveValue<bool>>(true)),
      image_open_folder_after_mirror(std::make_shared<LiveValue<bool>>(true)),
      progress_mirror(std::make_shared<LiveValue<double>>(0.0)),
      img_progress_mirror(std::make_shared<LiveValue<double>>(0.0)) {
    master->setWindowTitle(APP_TITLE);
    master->resize(860, 830);
    QPalette pal = master->palette();
    pal.setColor(QPalette::Window, QColor(QLatin1String(ui::kBackground)));
    master->setPalette(pal);
    master->setAutoFillBackground(true);

    show_box = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
        show_box_modal(master, icon, title, text);
    };
    open_folder = [](const QString& dir) {
        // Hands the folder to the desktop without waiting for the file manager.
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    };
    pick_files = [this](const QString& title, const QStringList& filters, const QString& start) {
        return QFileDialog::getOpenFileNames(master, title, start,
                                             filters.join(QStringLiteral(";;")));
    };
    pick_folder = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(master, title, start);
    };

    // The worker reads these after its loop; the GUI thread keeps them current.
    open_folder_after.add_observer([m = open_folder_after_mirror](const bool& v) { m->set(v); });
    image_open_folder_after.add_observer(
        [m = image_open_folder_after_mirror](const bool& v) { m->set(v); });
    progress_var.add_observer([m = progress_mirror](const double& v) { m->set(v); });
    img_progress_var.add_observer([m = img_progress_mirror](const double& v) { m->set(v); });

    build_ui();
    refresh_image_default_output();
    schedule_pump();
    target_format.add_observer([this](const QString&) { refresh_default_output(); });
}

void UnifiedDocConverterApp::build_ui() {
    auto* root = new QVBoxLayout(master);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    nb = new QTabWidget(master);
    root->addWidget(ui::padded(nb, 12, 12, 12, 12), 1);

    tab_convert = new QWidget;
    tab_image = new QWidget;
    for (QWidget* tab : {tab_convert, tab_image}) {
        QPalette pal = tab->palette();
        pal.setColor(QPalette::Window, QColor(QLatin1String(ui::kBackground)));
        tab->setPalette(pal);
        tab->setAutoFillBackground(true);
    }
    nb->addTab(tab_convert, QStringLiteral("文件互转"));
    nb->addTab(tab_image, QStringLiteral("图片文字提取"));
    nb->setCurrentWidget(tab_convert);

    build_tab_convert();
    build_tab_image();

    footer = new QLabel(
        QStringLiteral("Tesseract: %1 | Tessdata: %2 | Poppler: %3")
            .arg(tool_state(TESSERACT_CMD), tool_state(TESSDATA_DIR), tool_state(POPLER_BIN)),
        master);
    footer->setFont(ui::font(9));
    footer->setStyleSheet(QStringLiteral("color: #666;"));
    root->addWidget(ui::padded(footer, 16, 0, 16, 10), 0, Qt::AlignLeft);
}

void UnifiedDocConverterApp::set_busy(bool busy) {
    for (QWidget* w : {static_cast<QWidget*>(btn_add_file), static_cast<QWidget*>(btn_add_dir),
                       static_cast<QWidget*>(btn_remove), static_cast<QWidget*>(btn_clear),
                       static_cast<QWidget*>(out_entry), static_cast<QWidget*>(btn_start)}) {
        w->setEnabled(!busy);
    }
    btn_stop->setEnabled(busy);
    for (QWidget* w :
         {static_cast<QWidget*>(img_btn_add_file), static_cast<QWidget*>(img_btn_add_dir),
          static_cast<QWidget*>(img_btn_remove), static_cast<QWidget*>(img_btn_clear),
          static_cast<QWidget*>(img_out_entry), static_cast<QWidget*>(img_btn_start)}) {
        w->setEnabled(!busy);
    }
    img_btn_stop->setEnabled(busy);
}

void UnifiedDocConverterApp::append_log(const QString& msg, const QString& which) {
    QPlainTextEdit* area = which == QLatin1String("doc") ? log : img_log;
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(rstrip_ws(msg) + QLatin1Char('\n'));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

void UnifiedDocConverterApp::schedule_pump() {
    QTimer::singleShot(100, master, [this] { process_queue(); });
}

void UnifiedDocConverterApp::process_queue() {
    while (std::optional<WorkerMessage> msg = queue->try_get()) handle_message(*msg);
    schedule_pump();
}

void UnifiedDocConverterApp::handle_message(const WorkerMessage& msg) {
    const bool doc = msg.which == QLatin1String("doc");
    auto set_progress = [&](const WorkerMessage::Payload& value) {
        std::optional<double> v;
        if (const auto* d = std::get_if<double>(&value)) {
            v = *d;
        } else if (const auto* s = std::get_if<QString>(&value)) {
            bool ok = false;
            const double parsed = s->trimmed().toDouble(&ok);
            if (ok) v = parsed;
        }
        if (v) (doc ? progress_var : img_progress_var).set(*v);
    };

    if (msg.kind == QLatin1String("log")) {
        append_log(msg.payload_text(), msg.which);
    } else if (msg.kind == QLatin1String("status")) {
        (doc ? status_var : img_status_var).set(msg.payload_text());
        if (msg.progress) set_progress(*msg.progress);
    } else if (msg.kind == QLatin1String("progress")) {
        set_progress(msg.payload);
    } else if (msg.kind == QLatin1String("done")) {
        end_of_batch(msg);
    }
}

void UnifiedDocConverterApp::end_of_batch(const WorkerMessage& msg) {
    set_busy(false);
    DonePayload info;
    if (const auto* p = std::get_if<DonePayload>(&msg.payload)) info = *p;
    if (info.stopped) {
        show_box(QMessageBox::Information, QStringLiteral("已停止"),
                 QStringLiteral("已停止处理（当前文件处理完成后停止）。"));
    } else {
        show_box(QMessageBox::Information, QStringLiteral("完成"), QStringLiteral("处理完成。"));
    }
    if (info.open && !info.dir.isEmpty() && QFileInfo(info.dir).isDir()) open_folder(info.dir);
}

}  // namespace lx
