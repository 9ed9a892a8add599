#include "engine/output_names.h"

#include <QDir>
#include <QFileInfo>

namespace lx {

namespace {

bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Where a name's extension starts, or -1: at the last dot, unless that dot leads the name.
qsizetype extension_start(const QString& name) {
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return -1;
    // Only dots would precede it: ".pdf" and "..pdf" have no extension.
    bool all_dots = true;
    for (qsizetype i = 0; i < dot; ++i) {
        if (name[i] != QLatin1Char('.')) {
            all_dots = false;
            break;
        }
    }
    return all_dots ? -1 : dot;
}

}  // namespace

QString unique_out_path(const QString& out_dir, const QString& base, const QString& ext_no_dot) {
    const QDir dir(out_dir);
    QString candidate = dir.filePath(base + QLatin1Char('.') + ext_no_dot);
    for (qint64 n = 1; taken(candidate); ++n) {
        // One arg() call: a "%1" in the name must not be substituted again.
        candidate =
            dir.filePath(QStringLiteral("%1(%2).%3").arg(base, QString::number(n), ext_no_dot));
    }
    return QDir::toNativeSeparators(candidate);
}

QString file_name_of(const QString& path) {
    const QString normal = QDir::fromNativeSeparators(path);
    return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

QString base_name_of(const QString& file_name) {
    const qsizetype dot = extension_start(file_name);
    return dot < 0 ? file_name : file_name.left(dot);
}

QString extension_of(const QString& file_name) {
    const qsizetype dot = extension_start(file_name);
    return dot < 0 ? QString() : file_name.mid(dot).toLower();
}

}  // namespace lx
