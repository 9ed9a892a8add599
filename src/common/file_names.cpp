#include "common/file_names.h"

#include <QDir>

namespace lx {

namespace {

// Where a name's extension starts, or -1: at the last dot, unless only dots precede it.
qsizetype extension_start(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return -1;
    for (qsizetype i = 0; i < dot; ++i) {
        if (name[i] != QLatin1Char('.')) return dot;
    }
    return -1;  // ".pdf", "..pdf"
}

}  // namespace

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
