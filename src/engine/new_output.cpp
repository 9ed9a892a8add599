#include "engine/new_output.h"

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "common/exclusive_file.h"

namespace lx {

namespace {

QString candidate(const QDir& dir, const QString& base, const QString& ext_no_dot, qint64 n) {
    if (n == 0) return dir.filePath(base + QLatin1Char('.') + ext_no_dot);
    // One arg() call: a "%1" in the name must not be substituted again.
    return dir.filePath(QStringLiteral("%1(%2).%3").arg(base, QString::number(n), ext_no_dot));
}

void make_folder(const QString& out_dir) {
    if (!QDir().mkpath(out_dir)) {
        throw Error(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(out_dir)));
    }
}

}  // namespace

QString save_new_output(const QString& out_dir, const QString& base, const QString& ext_no_dot,
                        const std::function<void(const QString& temp_path)>& write) {
    const QDir dir(out_dir);
    const QString shown = candidate(dir, base, ext_no_dot, 0);
    make_folder(out_dir);
    const QString temp = create_temp_file_in(out_dir, shown);
    try {
        try {
            write(temp);
        } catch (const Error& e) {
            throw Error(message_naming_output(e.message(), temp, shown));
        }
        for (qint64 n = 0;; ++n) {
            const QString path = candidate(dir, base, ext_no_dot, n);
            if (move_without_replacing(temp, path)) return QDir::toNativeSeparators(path);
        }
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

QString create_new_folder(const QString& out_dir, const QString& name) {
    make_folder(out_dir);
    const QDir dir(out_dir);
    QString path = dir.filePath(name);
    for (qint64 n = 1; !create_folder_exclusively(path); ++n) {
        path = dir.filePath(QStringLiteral("%1(%2)").arg(name, QString::number(n)));
    }
    return QDir::toNativeSeparators(path);
}

}  // namespace lx
