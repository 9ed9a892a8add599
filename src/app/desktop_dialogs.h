#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace lx {

// What the window asks of the desktop: message boxes, opening a folder, and the file and folder
// pickers. One value shared by the window and its panels, so that tests can answer instead of
// a person.
struct DesktopDialogs {
    using BoxFunction =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;
    // Opens a folder in the desktop's file manager without waiting for it; the reason when the
    // desktop cannot.
    using FolderOpener = std::function<std::optional<QString>(const QString& dir)>;
    // Pickers opened at start_dir (empty: the picker's own choice). An empty result means
    // cancelled.
    using FilesPicker = std::function<QStringList(const QString& title, const QStringList& filters,
                                                  const QString& start_dir)>;
    using FolderPicker = std::function<QString(const QString& title, const QString& start_dir)>;

    BoxFunction show_box;
    FolderOpener open_folder;
    FilesPicker pick_files;
    FolderPicker pick_folder;
};

// The real ones: modal boxes and pickers over parent, folders opened by the desktop.
DesktopDialogs desktop_dialogs(QWidget* parent);

}  // namespace lx
