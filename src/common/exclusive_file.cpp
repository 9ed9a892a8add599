#include "common/exclusive_file.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/errors.h"
#include "common/os_error_text.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lx {

namespace {

// The temporary files being written now, so that an exit that runs no destructor can remove
// them. Never destroyed: used up to the process's last moment.
struct LiveTemps {
    std::mutex mutex;
    QSet<QString> paths;
    bool leaving = false;
#ifndef Q_OS_WIN
    // A descriptor per temporary file holding a lock on it while it is ours, so that another
    // run can tell the file of a killed run from one being written (temp_file_in_use).
    QHash<QString, int> lock_fds;
#endif
};
LiveTemps& live_temps() {
    static auto* temps = new LiveTemps;
    return *temps;
}

[[noreturn]] void fail_move(const QString& to, const QString& why) {
    throw Error(QStringLiteral("无法保存文件：%1（%2）").arg(QDir::toNativeSeparators(to), why));
}

#ifdef Q_OS_WIN
std::wstring wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString windows_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, int(n)).trimmed()
                     : QStringLiteral("错误代码 %1").arg(code);
    LocalFree(buffer);
    return text;
}
#else
QByteArray local(const QString& path) {
    return QFile::encodeName(path);
}
#endif

}  // namespace

QString message_naming_output(const QString& message, const QString& temp_path,
                              const QString& shown_path) {
    QString text = message;
    text.replace(QDir::toNativeSeparators(temp_path), QDir::toNativeSeparators(shown_path));
    text.replace(QDir::fromNativeSeparators(temp_path), QDir::toNativeSeparators(shown_path));
    return text;
}

QString system_error_text(int code) {
#ifdef Q_OS_WIN
    return windows_error_text(DWORD(code));
#else
    return os_error_text(code);
#endif
}

bool move_without_replacing(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target name exists.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    fail_move(to, windows_error_text(code));
#else
    const QByteArray f = local(from);
    const QByteArray t = local(to);
    if (renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        fail_move(to, system_error_text(errno));
    }
    // A file system without the no-replace rename: a hard link fails just the same on a taken
    // name.
    if (link(f.constData(), t.constData()) == 0) {
        unlink(f.constData());
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) {
        fail_move(to, system_error_text(errno));
    }
    // Nor hard links (FAT, some network shares): claim the name with an exclusive create, then
    // rename over that placeholder, which is this call's own file.
    const int fd = open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        fail_move(to, system_error_text(errno));
    }
    close(fd);
    if (rename(f.constData(), t.constData()) != 0) {
        const int code = errno;
        unlink(t.constData());
        fail_move(to, system_error_text(code));
    }
    return true;
#endif
}

bool create_folder_exclusively(const QString& path) {
#ifdef Q_OS_WIN
    if (CreateDirectoryW(wide(path).c_str(), nullptr)) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    throw Error(QStringLiteral("无法创建文件夹：%1（%2）")
                    .arg(QDir::toNativeSeparators(path), windows_error_text(code)));
#else
    if (mkdir(local(path).constData(), 0777) == 0) return true;
    if (errno == EEXIST) return false;
    throw Error(QStringLiteral("无法创建文件夹：%1（%2）")
                    .arg(QDir::toNativeSeparators(path), system_error_text(errno)));
#endif
}

QString create_temp_file_in(const QString& folder, const QString& label) {
    const QDir dir(folder);
    for (int attempt = 0;; ++attempt) {
        QString name = QStringLiteral(".lx-");
        for (int i = 0; i < 6; ++i) {
            name += QLatin1Char(
                "abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
        }
        const QString path = dir.filePath(name + QStringLiteral(".tmp"));
        LiveTemps& temps = live_temps();
        const std::lock_guard lock(temps.mutex);
        if (temps.leaving) throw Error(QStringLiteral("程序正在退出，不再写入文件"));
#ifdef Q_OS_WIN
        const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            temps.paths.insert(path);
            return path;
        }
        const DWORD code = GetLastError();
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && attempt < 100) continue;
        const QString why = windows_error_text(code);
#else
        // The mode an ordinary new file gets (0666 less the umask), which the output keeps.
        const int fd = open(local(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // An open-file-description lock: unlike a process's record locks it stays when the
            // writer opens and closes the file by its name, and goes with the process.
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (fcntl(fd, F_OFD_SETLK, &whole) == 0) {
                temps.lock_fds.insert(path, fd);
            } else {
                close(fd);
            }
            temps.paths.insert(path);
            return path;
        }
        if (errno == EEXIST && attempt < 100) continue;
        const QString why = system_error_text(errno);
#endif
        throw Error(
            QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(label), why));
    }
}

void forget_temp_file(const QString& path) {
    LiveTemps& temps = live_temps();
    const std::lock_guard lock(temps.mutex);
    temps.paths.remove(path);
#ifndef Q_OS_WIN
    if (const auto fd = temps.lock_fds.find(path); fd != temps.lock_fds.end()) {
        close(*fd);
        temps.lock_fds.erase(fd);
    }
#endif
}

std::optional<bool> temp_file_in_use(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return std::nullopt;
#else
    const int fd = open(local(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const int got = fcntl(fd, F_OFD_GETLK, &whole);
    close(fd);
    if (got != 0) return std::nullopt;  // no locks on this file system
    return whole.l_type != F_UNLCK;
#endif
}

void remove_own_temp_files() {
    LiveTemps& temps = live_temps();
    const std::lock_guard lock(temps.mutex);
    temps.leaving = true;
    for (const QString& path : std::as_const(temps.paths)) QFile::remove(path);
    temps.paths.clear();
}

}  // namespace lx
