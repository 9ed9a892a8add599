#include "engine/output_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/errors.h"
#include "common/exclusive_file.h"
#include "common/write_file_bytes.h"

namespace lx {

namespace {

// The length of a name as the file system counts it against its limit of 255.
qsizetype name_length(const QString& name) {
#ifdef Q_OS_WIN
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

constexpr qsizetype kMaxNameLength = 255;

}  // namespace

QString output_file_name(const QString& base, const QString& ext_no_dot, qint64 n) {
    // One arg() call: a "%1" in the name must not be substituted again.
    const QString tail = n == 0 ? QLatin1Char('.') + ext_no_dot
                                : QStringLiteral("(%1).%2").arg(QString::number(n), ext_no_dot);
    QString head = base;
    while (!head.isEmpty() && name_length(head + tail) > kMaxNameLength) {
        head.chop(head.size() >= 2 && head.back().isLowSurrogate() ? 2 : 1);
    }
    return head + tail;
}

QString save_new_output(const QString& out_dir, const QString& base, const QString& ext_no_dot,
                        const std::function<void(const QString& temp_path)>& write) {
    const QDir dir(out_dir);
    const QString shown = dir.filePath(output_file_name(base, ext_no_dot, 0));
    const QString temp = create_temp_file_in(out_dir, shown);
    try {
        try {
            write(temp);
            flush_to_storage(temp);  // before the rename: a late failure leaves no output
        } catch (const Error& e) {
            throw Error(message_naming_output(e.message(), temp, shown));
        }
        for (qint64 n = 0;; ++n) {
            const QString path = dir.filePath(output_file_name(base, ext_no_dot, n));
            if (move_without_replacing(temp, path)) {
                forget_temp_file(temp);
                return QDir::toNativeSeparators(path);
            }
        }
    } catch (...) {
        QFile::remove(temp);
        forget_temp_file(temp);
        throw;
    }
}

QString create_new_folder(const QString& out_dir, const QString& name) {
    const QDir dir(out_dir);
    QString path = dir.filePath(output_file_name(name, QString(), 0).chopped(1));
    for (qint64 n = 1; !create_folder_exclusively(path); ++n) {
        path = dir.filePath(output_file_name(name, QString(), n).chopped(1));
    }
    return QDir::toNativeSeparators(path);
}

void remove_stale_output_temps(const QString& out_dir) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Also the probe files of the plan's writability check (".lx-probe-{pid}.tmp"), which
    // live for a moment only and are left by a run killed in it.
    const QFileInfoList found = QDir(out_dir).entryInfoList(
        {QStringLiteral(".lx-??????.tmp*"), QStringLiteral(".lx-probe-*.tmp")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : found) {
        const QDateTime changed = info.lastModified().toUTC();
        // A file no run holds is a killed run's; the seconds cover the moment between its
        // creation and its lock. Where the file system keeps no locks, age alone tells.
        const std::optional<bool> in_use = temp_file_in_use(info.filePath());
        const bool stale =
            in_use ? !*in_use && changed < now.addSecs(-2) : changed < now.addSecs(-3600);
        if (stale) QFile::remove(info.filePath());
    }
}

}  // namespace lx
