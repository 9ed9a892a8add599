// Starting and stopping batches on the GUI thread; the work itself runs in the engine.
#include <QDir>

#include "app/unified_doc_converter_app.h"
#include "common/text.h"
#include "engine/batch_runners.h"
#include "engine/ocr_language_check.h"

namespace lx {

namespace {

BatchChannel channel(const UnifiedDocConverterApp& app, std::shared_ptr<LiveValue<bool>> open,
                     std::shared_ptr<LiveValue<double>> progress) {
    return BatchChannel{app.queue, app.stop_event, std::move(open), std::move(progress)};
}

// The checks both starts make, in order: no batch running, a list, an output folder that
// exists or can be made. Returns the folder (trimmed), or nothing after telling the user why.
// A folder that cannot be made is said too, rather than ending the start silently.
std::optional<QString> checked_start(UnifiedDocConverterApp& app, bool list_empty,
                                     const QString& empty_list_text, const QString& folder_text) {
    if (app.worker_thread.is_alive()) {
        app.show_box(QMessageBox::Information, QStringLiteral("提示"),
                     QStringLiteral("当前任务正在执行中。"));
        return std::nullopt;
    }
    auto refuse = [&](const QString& text) {
        app.show_box(QMessageBox::Critical, QStringLiteral("错误"), text);
        return std::nullopt;
    };
    if (list_empty) return refuse(empty_list_text);
    const QString folder = trim_ws(folder_text);
    if (folder.isEmpty()) return refuse(QStringLiteral("请设置输出目录"));
    if (!QDir().mkpath(folder)) {
        return refuse(QStringLiteral("无法创建输出目录：%1").arg(QDir::toNativeSeparators(folder)));
    }
    return folder;
}

}  // namespace

void UnifiedDocConverterApp::start_conversion() {
    const std::optional<QString> checked = checked_start(
        *this, task_items.isEmpty(), QStringLiteral("请先添加文件或文件夹"), output_folder.get());
    if (!checked) return;
    const QString& folder = *checked;

    // The worker gets a copy of everything it needs; it never touches the window.
    DocBatchSettings settings;
    settings.out_dir = folder;
    settings.target = target_format.get().toLower();
    settings.lang_raw = ocr_lang.get();
    settings.dpi_text = pdf_dpi.get();
    settings.force_ocr = force_ocr.get();
    settings.extract_imgs = extract_images_var.get();
    settings.items = task_items;
    if (const std::optional<QString> missing = missing_ocr_language(settings)) {
        show_box(QMessageBox::Critical, QStringLiteral("错误"), *missing);
        return;
    }

    stop_event->clear();
    progress_var.set(0.0);
    status_var.set(QStringLiteral("正在转换…"));
    for (const QString& line : document_batch_header(target_format.get(), folder)) append_log(line);
    set_busy(true);
    worker_thread.start([settings, ch = channel(*this, open_folder_after_mirror, progress_mirror)] {
        run_conversion(settings, ch);
    });
}

void UnifiedDocConverterApp::start_image_ocr() {
    const std::optional<QString> checked =
        checked_start(*this, image_items.isEmpty(), QStringLiteral("请先添加图片或文件夹"),
                      image_output_folder.get());
    if (!checked) return;
    const QString& folder = *checked;

    ImageBatchSettings settings;
    settings.out_dir = folder;
    settings.lang_raw = image_lang.get();
    settings.items = image_items;
    if (const std::optional<QString> missing = missing_ocr_language(settings)) {
        show_box(QMessageBox::Critical, QStringLiteral("错误"), *missing);
        return;
    }

    stop_event->clear();
    img_progress_var.set(0.0);
    img_status_var.set(QStringLiteral("正在提取…"));
    for (const QString& line : image_batch_header(folder)) append_log(line, QStringLiteral("img"));
    set_busy(true);
    worker_thread.start(
        [settings, ch = channel(*this, image_open_folder_after_mirror, img_progress_mirror)] {
            run_image_ocr(settings, ch);
        });
}

void UnifiedDocConverterApp::stop() {
    stop_event->set();
    status_var.set(QStringLiteral("正在停止（当前文件完成后停止）…"));
    img_status_var.set(QStringLiteral("正在停止（当前文件完成后停止）…"));
}

}  // namespace lx
