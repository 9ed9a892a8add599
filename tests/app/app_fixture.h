#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/unified_doc_converter_app.h"
#include "common/startup_values.h"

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
    explicit AppFixture(bool dnd = true) {
        DND_AVAILABLE = dnd;
        master = std::make_unique<QWidget>();
        app = std::make_unique<UnifiedDocConverterApp>(master.get());
        app->show_box = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            boxes.push_back({icon, title, text});
        };
        app->open_folder = [this](const QString& dir) { opened.append(dir); };
        app->pick_files = [this](const QString& title, const QStringList& filters,
                                 const QString& start) {
            picker_titles.append(title);
            picker_starts.append(start);
            picker_filters = filters;
            return next_files;
        };
        app->pick_folder = [this](const QString& title, const QString& start) {
            picker_titles.append(title);
            picker_starts.append(start);
            return next_folder;
        };
    }

    QString doc_log() const;
    QString img_log() const;

    std::unique_ptr<QWidget> master;
    std::unique_ptr<UnifiedDocConverterApp> app;
    std::vector<ShownBox> boxes;
    QStringList opened;
    QStringList picker_titles;
    QStringList picker_starts;
    QStringList picker_filters;
    QStringList next_files;
    QString next_folder;
};

}  // namespace lx::test
