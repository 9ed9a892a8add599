#include "cli/path_list.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "cli/cli_options.h"

namespace lx::cli {

QStringList parse_path_list(const QByteArray& bytes, bool null_separated) {
    QStringList paths;
    for (QByteArray entry : bytes.split(null_separated ? '\0' : '\n')) {
        if (!null_separated && entry.endsWith('\r')) entry.chop(1);
        if (!entry.isEmpty()) paths << QFile::decodeName(entry);
    }
    return paths;
}

QStringList read_path_list(const QString& file, bool null_separated) {
    QFile list;
    const bool stdin_list = file == QLatin1String("-");
    const bool opened = stdin_list ? list.open(stdin, QIODevice::ReadOnly)
                                   : (list.setFileName(file), list.open(QIODevice::ReadOnly));
    if (!opened) {
        throw UsageError(QStringLiteral("--files-from: cannot read %1 (%2)")
                             .arg(QDir::toNativeSeparators(file), list.errorString()));
    }
    return parse_path_list(list.readAll(), null_separated);
}

}  // namespace lx::cli
