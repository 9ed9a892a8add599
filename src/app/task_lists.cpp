// Filling and editing the two task lists, and each tab's default output folder.
#include <QListWidget>
#include <algorithm>

#include "app/file_drop_target.h"
#include "app/unified_doc_converter_app.h"
#include "common/startup_values.h"
#include "tasks/file_expansion.h"
#include "tasks/output_folders.h"

namespace lx {

namespace {

// Deletes the selected rows from the highest down; returns how many entries were deleted.
int remove_rows(QListWidget* box, QStringList& list) {
    std::vector<int> rows;
    for (const QModelIndex& index : box->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    int count = 0;
    for (int row : rows) {
        if (row < 0 || row >= list.size()) continue;
        list.removeAt(row);
        ++count;
    }
    return count;
}

}  // namespace

void UnifiedDocConverterApp::init_dnd(QWidget* widget, const QString& kind) {
    if (!DND_AVAILABLE) {
        widget->setAcceptDrops(false);  // entries would otherwise take dragged text
        return;
    }
    FileDropTarget::Handler handler;
    if (kind == QLatin1String("doc")) {
        handler = [this](const QStringList& p) { on_drop_docs(p); };
    } else if (kind == QLatin1String("img")) {
        handler = [this](const QStringList& p) { on_drop_images(p); };
    } else if (kind == QLatin1String("out_doc")) {
        handler = [this](const QStringList& p) { on_drop_output_dir(p); };
    } else if (kind == QLatin1String("out_img")) {
        handler = [this](const QStringList& p) { on_drop_image_output_dir(p); };
    } else {
        handler = [](const QStringList&) {};
    }
    // A disabled widget gets no drag events; Qt hands them to the nearest enabled ancestor that
    // takes drops. The output entries are disabled during a batch but must still take a
    // folder, so their frame takes the drop for them then.
    if (kind.startsWith(QLatin1String("out_")) && widget->parentWidget()) {
        FileDropTarget::install(widget->parentWidget(), handler);
    }
    FileDropTarget::install(widget, std::move(handler));
}

void UnifiedDocConverterApp::add_paths(const QStringList& paths) {
    const int count = static_cast<int>(
        append_new_paths(task_items, iter_files_from_paths(paths, document_extensions())).size());
    if (count < 1) return;
    refresh_listbox();
    refresh_default_output();
    append_log(QStringLiteral("已添加 %1 个文件。").arg(count));
}

void UnifiedDocConverterApp::add_image_paths(const QStringList& paths) {
    const int count = static_cast<int>(
        append_new_paths(image_items, iter_files_from_paths(paths, image_extensions())).size());
    if (count < 1) return;
    refresh_img_listbox();
    refresh_image_default_output();
    append_log(QStringLiteral("已添加 %1 张图片。").arg(count), QStringLiteral("img"));
}

void UnifiedDocConverterApp::add_files() {
    const QStringList picked =
        pick_files(QStringLiteral("选择文件"),
                   {QStringLiteral("支持类型 (*.pdf *.doc *.docx *.txt)"),
                    QStringLiteral("PDF (*.pdf)"), QStringLiteral("Word (*.doc *.docx)"),
                    QStringLiteral("Text (*.txt)"), QStringLiteral("所有文件 (*.*)")},
                   picker_start_for_list(task_items));
    if (!picked.isEmpty()) add_paths(picked);
}

void UnifiedDocConverterApp::add_images() {
    const QStringList picked =
        pick_files(QStringLiteral("选择图片"),
                   {QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp)"),
                    QStringLiteral("所有文件 (*.*)")},
                   picker_start_for_list(image_items));
    if (!picked.isEmpty()) add_image_paths(picked);
}

void UnifiedDocConverterApp::add_dir() {
    const QString dir =
        pick_folder(QStringLiteral("选择文件夹"), picker_start_for_list(task_items));
    if (!dir.isEmpty()) add_paths({dir});
}

void UnifiedDocConverterApp::add_image_dir() {
    const QString dir =
        pick_folder(QStringLiteral("选择文件夹"), picker_start_for_list(image_items));
    if (!dir.isEmpty()) add_image_paths({dir});
}

void UnifiedDocConverterApp::remove_selected() {
    const int count = remove_rows(listbox, task_items);
    if (count < 1) return;
    refresh_listbox();
    refresh_default_output();
    append_log(QStringLiteral("已移除 %1 个条目。").arg(count));
}

void UnifiedDocConverterApp::remove_selected_images() {
    const int count = remove_rows(img_listbox, image_items);
    if (count < 1) return;
    refresh_img_listbox();
    refresh_image_default_output();
    append_log(QStringLiteral("已移除 %1 个条目。").arg(count), QStringLiteral("img"));
}

void UnifiedDocConverterApp::clear_list() {
    task_items.clear();
    listbox->clear();
    refresh_default_output();
    append_log(QStringLiteral("已清空列表。"));
}

void UnifiedDocConverterApp::clear_image_list() {
    image_items.clear();
    img_listbox->clear();
    refresh_image_default_output();
    append_log(QStringLiteral("已清空列表。"), QStringLiteral("img"));
}

void UnifiedDocConverterApp::on_drop_docs(const QStringList& paths) {
    if (!paths.isEmpty()) add_paths(paths);
}

void UnifiedDocConverterApp::on_drop_images(const QStringList& paths) {
    if (!paths.isEmpty()) add_image_paths(paths);
}

void UnifiedDocConverterApp::refresh_default_output() {
    if (user_set_output) return;
    output_folder.set(default_doc_output_folder(task_items, target_format.get()));
}

void UnifiedDocConverterApp::refresh_image_default_output() {
    if (image_user_set_output) return;
    image_output_folder.set(default_image_output_folder(image_items));
}

void UnifiedDocConverterApp::pick_output_dir() {
    const QString dir =
        pick_folder(QStringLiteral("选择输出目录"), picker_start_for_entry(output_folder.get()));
    if (dir.isEmpty()) return;
    output_folder.set(dir);
    user_set_output = true;
}

void UnifiedDocConverterApp::pick_image_output_dir() {
    const QString dir = pick_folder(QStringLiteral("选择输出目录"),
                                    picker_start_for_entry(image_output_folder.get()));
    if (dir.isEmpty()) return;
    image_output_folder.set(dir);
    image_user_set_output = true;
}

void UnifiedDocConverterApp::on_drop_output_dir(const QStringList& paths) {
    if (const auto dir = folder_from_drop(paths)) {
        output_folder.set(*dir);
        user_set_output = true;
    }
}

void UnifiedDocConverterApp::on_drop_image_output_dir(const QStringList& paths) {
    if (const auto dir = folder_from_drop(paths)) {
        image_output_folder.set(*dir);
        image_user_set_output = true;
    }
}

}  // namespace lx
