#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

#include "engine/batch_paths.h"

class QListWidget;
class QPushButton;

namespace lx {

struct DesktopDialogs;

// A tab's task list: the row of buttons that fill and empty it, the list itself (Delete removes
// the selected rows, files and folders dropped on it are added) and the paths it holds. Every
// change is told as a log line.
class TaskListPanel : public QWidget {
    Q_OBJECT

public:
    // kind decides which files are taken, the pickers' titles and filters and the log texts.
    TaskListPanel(BatchKind kind, const DesktopDialogs& dialogs, QWidget* parent = nullptr);

    const QStringList& paths() const { return paths_; }
    // For the files found by adding a folder, the subfolder each lies in below that folder.
    const QHash<QString, QString>& subfolders() const { return subfolders_; }

    // Adds the files of the kind among paths, folders searched recursively, each path once.
    void add_paths(const QStringList& paths);
    void remove_selected();
    // Empties the list; said in the log also when it was empty.
    void clear();

    // A running batch turns the buttons off; the list still takes drops.
    void set_busy(bool busy);

    QPushButton* add_files_button() const { return add_files_; }
    QPushButton* add_folder_button() const { return add_folder_; }
    QPushButton* remove_button() const { return remove_; }
    QPushButton* clear_button() const { return clear_; }
    QListWidget* list() const { return list_; }

Q_SIGNALS:
    void pathsChanged();
    void logLine(const QString& line);

private:
    void pick_files();
    void pick_folder();
    void show_paths();

    BatchKind kind_;
    const DesktopDialogs& dialogs_;
    QStringList paths_;
    QHash<QString, QString> subfolders_;
    QPushButton* add_files_;
    QPushButton* add_folder_;
    QPushButton* remove_;
    QPushButton* clear_;
    QListWidget* list_;
};

}  // namespace lx
