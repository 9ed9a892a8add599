#include "engine/batch_request.h"

#include <QDir>
#include <filesystem>
#include <system_error>

#include "common/text.h"
#include "engine/batch_job.h"
#include "engine/output_names.h"
#include "ocr/ocr_language.h"
#include "ocr/ocr_language_data.h"
#include "tasks/file_expansion.h"
#include "tasks/output_folders.h"

namespace lx {

QStringList expand_batch_paths(BatchKind kind, const QStringList& paths, QStringList* undecodable) {
    return iter_files_from_paths(
        paths, kind == BatchKind::Documents ? document_extensions() : image_extensions(),
        undecodable);
}

QString default_ocr_language(BatchKind kind) {
    return kind == BatchKind::Documents ? QStringLiteral("中文")
                                        : QStringLiteral("中文（简体+英文）");
}

QString default_output_folder(BatchKind kind, const QStringList& items, const QString& target) {
    return kind == BatchKind::Documents ? default_doc_output_folder(items, target)
                                        : default_image_output_folder(items);
}

std::optional<QString> missing_ocr_language(const BatchRequest& request) {
    if (request.kind == BatchKind::Documents) {
        const bool has_pdf =
            std::any_of(request.items.begin(), request.items.end(), [](const QString& item) {
                return extension_of(file_name_of(item)) == QLatin1String(".pdf");
            });
        if (!has_pdf) return std::nullopt;
    }
    const std::optional<QStringList> installed = installed_ocr_languages(request.tools);
    if (!installed) return std::nullopt;
    return missing_ocr_language_message(
        normalize_ocr_lang(request.lang.value_or(default_ocr_language(request.kind))), *installed);
}

std::optional<QString> make_output_folder(const QString& folder) {
    std::error_code error;
    const std::filesystem::path path(folder.toStdU16String());
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) return std::nullopt;
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return QString::fromLocal8Bit(error.message());
}

QString output_folder_error_text(const QString& folder) {
    return QStringLiteral("无法创建输出目录：%1").arg(QDir::toNativeSeparators(folder));
}

std::shared_ptr<BatchJob> make_batch_job(const BatchRequest& request) {
    const QString folder = trim_ws(request.out_dir);
    const QString lang = request.lang.value_or(default_ocr_language(request.kind));
    if (request.kind == BatchKind::Images) {
        ImageBatch s{request.items, folder, lang, request.notes, request.tools, request.jobs};
        s.output = request.image_output;
        s.merge = request.image_output == ImageOutput::SearchablePdf && request.merge_pdf;
        return std::make_shared<BatchJob>(std::move(s));
    }
    DocumentBatch s;
    s.items = request.items;
    s.out_dir = folder;
    s.target = request.target.toLower();
    s.lang_raw = lang;
    s.dpi_text = request.dpi_text;
    s.force_ocr = request.force_ocr;
    s.extract_images = request.extract_images;
    s.notes = request.notes;
    s.tools = request.tools;
    s.jobs = request.jobs;
    return std::make_shared<BatchJob>(std::move(s));
}

QStringList document_batch_header(const QString& target_format, const QString& out_dir) {
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始转换：目标格式 = %1  输出目录 = %2")
                .arg(target_format.toLower(),
                     escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

QStringList image_batch_header(const QString& out_dir) {
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始图片 OCR：输出目录 = %1")
                .arg(escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

QString stopping_status_text() {
    return QStringLiteral("正在停止（当前文件完成后停止）…");
}

}  // namespace lx
