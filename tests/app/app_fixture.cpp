/*
 * Builds a main window whose message boxes, folder opener and pickers are replaced by callbacks
 * that record each call and answer from the fixture's fields.
 */
#include "app/app_fixture.h"

#include <QComboBox>

#include "app/log_view.h"
#include "common/startup_values.h"

namespace lx::test {

AppFixture::AppFixture(bool dnd, const ToolPaths& tools) {
    // Set before the window is built, so its construction already sees the value.
    DND_AVAILABLE = dnd;
    window = std::make_unique<MainWindow>(tools);
    // The callbacks hold this pointer, so the fixture must stay where it was constructed.
    window->set_box_function(
        [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            boxes.push_back({icon, title, text});
        });
    window->set_folder_opener([this](const QString& dir) -> std::optional<QString> {
        opened.append(dir);
        // Read at call time, so a test may set it after construction.
        return open_failure;
    });
    window->set_files_picker(
        [this](const QString& title, const QStringList& filters, const QString& start) {
            picker_titles.append(title);
            picker_starts.append(start);
            picker_filters = filters;
            return next_files;
        });
    window->set_folder_picker([this](const QString& title, const QString& start) {
        picker_titles.append(title);
        picker_starts.append(start);
        return next_folder;
    });
}

QString AppFixture::doc_log() const {
    return doc().log()->text();
}

QString AppFixture::img_log() const {
    return img().log()->text();
}

void choose(QComboBox* menu, int index) {
    menu->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for user choices.
    Q_EMIT menu->activated(index);
}

}  // namespace lx::test
