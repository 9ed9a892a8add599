#pragma once

#include <optional>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/document_tab.h"
#include "app/image_tab.h"
#include "app/main_window.h"
#include "common/tool_paths.h"

class QComboBox;

namespace lx::test {

struct ShownBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// A window on the offscreen platform whose boxes, folder opening and pickers are recorded
// or answered by the test instead of a person.
class AppFixture {
public:
    explicit AppFixture(bool dnd = true, const ToolPaths& tools = {});

    DocumentTab& doc() const { return *window->document_tab(); }
    ImageTab& img() const { return *window->image_tab(); }
    QString doc_log() const;
    QString img_log() const;

    std::unique_ptr<MainWindow> window;
    std::vector<ShownBox> boxes;
    QStringList opened;
    std::optional<QString> open_failure;  // what the desktop answers when a folder is opened
    QStringList picker_titles;
    QStringList picker_starts;
    QStringList picker_filters;
    QStringList next_files;
    QString next_folder;
};

// A choice in a drop-down list as a user makes it: the entry is shown, then `activated`.
void choose(QComboBox* menu, int index);

}  // namespace lx::test
