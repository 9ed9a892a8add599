#include "app/desktop_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

namespace lx {

DesktopDialogs desktop_dialogs(QWidget* parent) {
    DesktopDialogs d;
    d.show_box = [parent](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.exec();
    };
    d.open_folder = [](const QString& dir) -> std::optional<QString> {
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
        // Qt hands a folder to xdg-open; without it nothing opens and Qt only says false.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
            return QStringLiteral("未找到文件管理器（xdg-open）");
        }
#endif
        // Hands the folder to the desktop without waiting for the file manager.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(dir))) return std::nullopt;
        return QStringLiteral("桌面未能打开文件夹");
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
