#include "engine/file_result.h"

#include "common/file_names.h"
#include "common/text.h"

namespace lx {

QString file_result_line(const FileResult& r) {
    const QString name = r.shown.isEmpty() ? escape_controls(file_name_of(r.source)) : r.shown;
    const QString out = escape_controls(file_name_of(r.output));
    // One arg() call per line: a "%1" in a file name must not be substituted again.
    switch (r.outcome) {
        case FileOutcome::Done:
            return QStringLiteral("[OK] %1 -> %2%3").arg(name, out, r.note);
        case FileOutcome::Skipped:
            return QStringLiteral("[跳过] %1 %2").arg(name, r.message);
        case FileOutcome::Failed:
            return QStringLiteral("[错误] %1 -> %2").arg(name, escape_controls(r.message));
        case FileOutcome::Cut:
            return QStringLiteral("[停止] %1 -> %2：已处理 %3/%4 页")
                .arg(name, out, QString::number(r.pages_done), QString::number(r.pages));
        case FileOutcome::Cancelled:
            break;
    }
    return QStringLiteral("[停止] %1：转换已取消，未保存输出").arg(name);
}

}  // namespace lx
