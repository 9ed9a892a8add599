/*
 * Builds a batch's opening log lines as plain strings; emitting them is left to the caller.
 */
#include "engine/batch_header.h"

#include <QDir>

#include "common/text.h"

namespace lx {

QStringList document_batch_header(Target target, const QString& out_dir) {
    // Both values go into one arg() call, so a "%2" inside a substituted value is not taken for a
    // placeholder.
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始转换：目标格式 = %1  输出目录 = %2")
                .arg(target_name(target),
                     escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

QStringList image_batch_header(const QString& out_dir) {
    // A relative out_dir is resolved against the process's current directory when this is called.
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始图片 OCR：输出目录 = %1")
                .arg(escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

}  // namespace lx
