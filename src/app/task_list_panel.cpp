#include "app/task_list_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/desktop_dialogs.h"
#include "app/file_drop_target.h"
#include "app/ui_style.h"
#include "common/startup_values.h"
#include "tasks/file_expansion.h"
#include "tasks/output_folders.h"

namespace lx {

namespace {

// Delete on the list removes its selected rows. Key presses reach only the widget with the
// keyboard focus, so this acts only while the list has it.
class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

QWidget* plain_frame() {
    auto* w = new QWidget;
    w->setAutoFillBackground(false);
    return w;
}

QListWidget* make_list(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setFont(ui::font(10));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFrameStyle(QFrame::Box | QFrame::Sunken);  // a groove
    list->setLineWidth(1);
    // Ten lines at the window's first size; it may shrink further with a smaller window.
    list->setMinimumHeight(ui::text_lines_height(list->font(), 3));
    list->setUniformItemSizes(true);  // keeps refills of very long lists fast
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A long path is shortened in its middle, keeping the file name; its row's tooltip shows it
    // whole, so the list needs no horizontal scroll bar.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideMiddle);
    return list;
}

}  // namespace

TaskListPanel::TaskListPanel(BatchKind kind, const DesktopDialogs& dialogs, QWidget* parent)
    : QWidget(parent), kind_(kind), dialogs_(dialogs) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    QWidget* buttons = plain_frame();
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto add_button = [&](const QString& text, const char* background) {
        QPushButton* b = ui::make_button(text, 12, background, 11, buttons);
        h->addWidget(ui::padded(b, 6, 6, 6, 6));
        return b;
    };
    add_files_ = add_button(kind_info(kind).add_files_label, "#4CAF50");
    add_folder_ = add_button(QStringLiteral("添加文件夹"), "#4CAF50");
    remove_ = add_button(QStringLiteral("移除选中"), "#FF9800");
    clear_ = add_button(QStringLiteral("清空列表"), "#f44336");
    h->addStretch(1);
    v->addWidget(ui::padded(buttons, 6, 6, 6, 6), 0);

    QWidget* list_row = plain_frame();
    auto* row = new QHBoxLayout(list_row);
    row->setContentsMargins(0, 0, 0, 0);
    list_ = make_list(list_row);
    row->addWidget(list_);
    v->addWidget(ui::padded(list_row, 16, 0, 16, 10), 1);

    connect(add_files_, &QPushButton::clicked, this, &TaskListPanel::pick_files);
    connect(add_folder_, &QPushButton::clicked, this, &TaskListPanel::pick_folder);
    connect(remove_, &QPushButton::clicked, this, &TaskListPanel::remove_selected);
    connect(clear_, &QPushButton::clicked, this, &TaskListPanel::clear);
    list_->installEventFilter(new DeleteKeyFilter(list_, [this] { remove_selected(); }));
    if (DND_AVAILABLE) {
        FileDropTarget::install(list_, [this](const QStringList& dropped) { add_paths(dropped); });
    } else {
        list_->setAcceptDrops(false);
    }
}

void TaskListPanel::add_paths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const ExpandedPaths found = expand_batch_paths(kind_, paths, true);
    const QHash<QString, QString>& found_in = found.subfolders;
    const QStringList added = append_new_paths(paths_, found.items);
    for (const QString& path : added) {
        if (found_in.contains(path)) subfolders_.insert(path, found_in.value(path));
    }
    // What the walk passed over is named, never dropped in silence.
    for (const QString& line : found.notes) Q_EMIT logLine(line);
    const int count = static_cast<int>(added.size());
    if (count < 1) return;
    show_paths();
    Q_EMIT pathsChanged();
    Q_EMIT logLine(kind_info(kind_).added_text.arg(count));
}

void TaskListPanel::remove_selected() {
    // From the highest row down, so that the lower rows keep their numbers.
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    int count = 0;
    for (int row : rows) {
        if (row < 0 || row >= paths_.size()) continue;
        paths_.removeAt(row);
        ++count;
    }
    if (count < 1) return;
    show_paths();
    Q_EMIT pathsChanged();
    Q_EMIT logLine(QStringLiteral("已移除 %1 个条目。").arg(count));
}

void TaskListPanel::clear() {
    paths_.clear();
    subfolders_.clear();
    list_->clear();
    Q_EMIT pathsChanged();
    Q_EMIT logLine(QStringLiteral("已清空列表。"));
}

void TaskListPanel::set_busy(bool busy) {
    for (QPushButton* b : {add_files_, add_folder_, remove_, clear_}) b->setEnabled(!busy);
}

void TaskListPanel::pick_files() {
    const BatchKindInfo& info = kind_info(kind_);
    const QStringList picked =
        dialogs_.pick_files(info.pick_title, info.pick_filters, picker_start_for_list(paths_));
    add_paths(picked);
}

void TaskListPanel::pick_folder() {
    const QString dir =
        dialogs_.pick_folder(QStringLiteral("选择文件夹"), picker_start_for_list(paths_));
    if (!dir.isEmpty()) add_paths({dir});
}

void TaskListPanel::show_paths() {
    list_->setUpdatesEnabled(false);
    list_->clear();
    list_->addItems(paths_);
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        item->setToolTip(item->text());
    }
    list_->setUpdatesEnabled(true);
}

}  // namespace lx
