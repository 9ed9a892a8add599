#include "engine/done_outputs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "common/file_names.h"
#include "common/text.h"
#include "engine/output_files.h"

namespace lx {

QStringList planned_outputs(const BatchPlan& plan) {
    QStringList outputs;
    if (plan.merge_pdf) return outputs;
    const QString ext = target_name(plan.target);
    const QString same_ext = QLatin1Char('.') + ext;
    QHash<QString, qint64> taken;  // "{folder}/{base}" -> names given so far
    for (const QString& item : plan.items) {
        const QString name = file_name_of(item);
        if (plan.kind == BatchKind::Documents && extension_of(name) == same_ext) {
            outputs << QString();
            continue;
        }
        const QString sub = plan.subfolders.value(item);
        const QString folder = sub.isEmpty()
                                   ? plan.out_dir
                                   : QDir(plan.out_dir).filePath(QDir::fromNativeSeparators(sub));
        const QString base = base_name_of(name);
        qint64& n = taken[folder + QLatin1Char('/') + base];
        outputs << QDir::toNativeSeparators(QDir(folder).filePath(output_file_name(base, ext, n)));
        ++n;
    }
    return outputs;
}

QList<DoneItem> take_done_items(BatchPlan& plan) {
    const QStringList outputs = planned_outputs(plan);
    QList<DoneItem> done;
    QStringList left;
    QList<SourceInfo> left_sources;  // the items' kinds go with them
    const bool classified = plan.sources.size() == plan.items.size();
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
        const QString& output = i < outputs.size() ? outputs[i] : QString();
        if (!output.isEmpty() && QFileInfo(output).isFile()) {
            done.append({plan.items[i], output});
            plan.notes << QStringLiteral("[跳过] %1 已有输出 %2")
                              .arg(escape_controls(file_name_of(plan.items[i])),
                                   escape_controls(file_name_of(output)));
            ++plan.refused_paths;
        } else {
            left << plan.items[i];
            if (classified) left_sources << plan.sources[i];
        }
    }
    plan.items = left;
    if (classified) plan.sources = left_sources;
    return done;
}

}  // namespace lx
