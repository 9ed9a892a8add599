#include "app/desktop_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace lx {

DesktopDialogs desktop_dialogs(QWidget* parent) {
    DesktopDialogs d;
    d.show_box = [parent](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.exec();
    };
    d.open_folder = [](const QString& dir) {
        // Hands the folder to the desktop without waiting for the file manager.
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    };
    d.pick_files = [parent](const QString& title, const QStringList& filters,
                            const QString& start) {
        return QFileDialog::getOpenFileNames(parent, title, start,
                                             filters.join(QStringLiteral(";;")));
    };
    d.pick_folder = [parent](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    return d;
}

}  // namespace lx
