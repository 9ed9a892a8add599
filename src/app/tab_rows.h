#pragma once

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The rows both tabs are built from, top to bottom.
namespace lx::ui {

struct ListButtons {
    QPushButton* add_file;
    QPushButton* add_dir;
    QPushButton* remove;
    QPushButton* clear;
};
ListButtons add_list_buttons_row(QVBoxLayout* tab, const QString& add_file_text);

QListWidget* add_list_row(QVBoxLayout* tab);

struct OutputRow {
    QLineEdit* entry;
    QPushButton* pick;
};
OutputRow add_output_row(QVBoxLayout* tab);

// Row 4 is a plain frame whose widgets each tab places itself.
QWidget* add_options_row(QVBoxLayout* tab);

struct ProgressRow {
    QProgressBar* bar;
    QLabel* status;
};
ProgressRow add_progress_row(QVBoxLayout* tab, const QString& title);

struct StartStop {
    QPushButton* start;
    QPushButton* stop;
};
StartStop add_start_stop_row(QVBoxLayout* tab, const QString& start_text);

QPlainTextEdit* add_log_row(QVBoxLayout* tab);

QGroupBox* make_group(const QString& title, int font_points);

}  // namespace lx::ui
