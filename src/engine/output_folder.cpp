#include "engine/output_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/os_error_text.h"
#include "common/text.h"
#include "engine/batch_plan.h"
#include "tasks/output_folders.h"

namespace lx {

QString default_output_folder(BatchKind kind, const QStringList& items, Target target) {
    return default_output_folder_for(items, default_output_folder_name(kind, target));
}

namespace {

// Creates and removes a file of ours in the folder: nothing when that worked, else why not.
std::optional<QString> probe_writable(const QString& folder) {
    const QString probe = QDir(folder).filePath(
        QStringLiteral(".lx-probe-%1.tmp").arg(QCoreApplication::applicationPid()));
#ifndef Q_OS_WIN
    const int fd =
        ::open(QFile::encodeName(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int why = errno;
        if (why != EEXIST) return os_error_text(why);
    } else {
        ::close(fd);
    }
    ::unlink(QFile::encodeName(probe).constData());
    return std::nullopt;
#else
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists()) return std::nullopt;
        return QStringLiteral("无法在其中创建文件（%1）").arg(file.errorString());
    }
    file.close();
    file.remove();
    return std::nullopt;
#endif
}

}  // namespace

std::optional<QString> make_output_folder(const QString& folder) {
    const QFileInfo link(folder);
    if (link.isSymLink() && !link.exists()) {
        // The system would only say "File exists" for a link to nowhere.
        return QStringLiteral("它是一个链接，指向的位置不存在：%1")
            .arg(QDir::toNativeSeparators(link.symLinkTarget()));
    }
    std::error_code error;
    const std::filesystem::path path(folder.toStdU16String());
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) return probe_writable(folder);
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return os_error_text(error.value());
}

QString output_folder_error_text(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    return QFileInfo(folder).isDir() ? QStringLiteral("无法写入输出目录：%1").arg(shown)
                                     : QStringLiteral("无法创建输出目录：%1").arg(shown);
}

QString output_folder_refusal(const BatchPlan& plan) {
    return QStringLiteral("%1（%2）")
        .arg(escape_controls(output_folder_error_text(plan.out_dir)),
             plan.folder_error.value_or(QString()));
}

}  // namespace lx
