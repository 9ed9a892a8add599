#include "app/output_folder_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/desktop_dialogs.h"
#include "app/file_drop_target.h"
#include "app/ui_style.h"
#include "common/startup_values.h"
#include "tasks/output_folders.h"

namespace lx {

OutputFolderRow::OutputFolderRow(const DesktopDialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(16, 0, 16, 8);
    h->setSpacing(0);
    h->addWidget(ui::make_label(QStringLiteral("输出目录："), 11, this));
    entry_ = new QLineEdit(this);
    entry_->setFont(ui::font(10));
    entry_->setMinimumWidth(ui::char_width(entry_->font(), 58));
    QWidget* entry_frame = ui::padded(entry_, 6, 0, 6, 0);
    h->addWidget(entry_frame, 1);
    pick_ = ui::make_button(QStringLiteral("更改..."), 0, "#2196F3", 10, this);
    h->addWidget(pick_);

    connect(pick_, &QPushButton::clicked, this, &OutputFolderRow::pick);
    if (DND_AVAILABLE) {
        // A disabled widget gets no drag events; Qt hands them to the nearest enabled ancestor
        // that takes drops. The entry is disabled during a batch but must still take a folder,
        // so its frame takes the drop for it then.
        auto handler = [this](const QStringList& paths) { take_drop(paths); };
        FileDropTarget::install(entry_frame, handler);
        FileDropTarget::install(entry_, handler);
    } else {
        entry_->setAcceptDrops(false);  // it would otherwise take dragged text
    }
}

QString OutputFolderRow::folder() const {
    return entry_->text();
}

void OutputFolderRow::set_folder(const QString& folder) {
    if (entry_->text() != folder) entry_->setText(folder);
}

void OutputFolderRow::show_default(const QString& folder) {
    if (!user_chose_) set_folder(folder);
}

void OutputFolderRow::set_busy(bool busy) {
    entry_->setEnabled(!busy);
}

void OutputFolderRow::pick() {
    const QString dir =
        dialogs_.pick_folder(QStringLiteral("选择输出目录"), picker_start_for_entry(folder()));
    if (!dir.isEmpty()) choose(dir);
}

void OutputFolderRow::take_drop(const QStringList& paths) {
    if (const std::optional<QString> dir = folder_from_drop(paths)) choose(*dir);
}

void OutputFolderRow::choose(const QString& folder) {
    set_folder(folder);
    user_chose_ = true;
}

}  // namespace lx
