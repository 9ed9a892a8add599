#include "engine/batch_request.h"

#include <QDir>
#include <QFileInfo>

#include "common/text.h"
#include "engine/batch_job.h"
#include "tasks/file_expansion.h"
#include "tasks/output_folders.h"

namespace lx {

QStringList expand_batch_paths(BatchKind kind, const QStringList& paths, QStringList* undecodable,
                               QHash<QString, QString>* subfolders) {
    const QStringList& exts = kind_info(kind).extensions;
    if (subfolders == nullptr) return iter_files_from_paths(paths, exts, undecodable);
    QStringList found;
    for (const QString& path : paths) {
        const QStringList files = iter_files_from_paths({path}, exts, undecodable);
        const bool folder = QFileInfo(path).isDir();
        const QDir root(absolute_normalised_path(path));
        for (const QString& file : append_new_paths(found, files)) {
            if (!folder) continue;
            const QString relative = root.relativeFilePath(QFileInfo(file).path());
            if (relative != QLatin1String(".") && !relative.startsWith(QLatin1String(".."))) {
                subfolders->insert(file, QDir::toNativeSeparators(relative));
            }
        }
    }
    return found;
}

QString default_output_folder(BatchKind kind, const QStringList& items, Target target) {
    return default_output_folder_for(items, default_output_folder_name(kind, target));
}

std::shared_ptr<BatchJob> make_batch_job(BatchPlan plan) {
    return std::make_shared<BatchJob>(std::move(plan));
}

QStringList document_batch_header(Target target, const QString& out_dir) {
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始转换：目标格式 = %1  输出目录 = %2")
                .arg(target_name(target),
                     escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

QStringList image_batch_header(const QString& out_dir) {
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始图片 OCR：输出目录 = %1")
                .arg(escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

QString stopping_status_text() {
    return QStringLiteral("正在停止…");
}

}  // namespace lx
