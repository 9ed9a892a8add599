#include "common/scratch_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <mutex>

#include "common/errors.h"
#include "common/exclusive_file.h"
#include "common/temp_folder.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <cerrno>
#endif

namespace lx {

namespace {

bool process_is_running(qint64 pid) {
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    if (pid <= 0 || pid != qint64(pid_t(pid))) return true;  // not ours to judge: keep it
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// Calls `remove` for each scratch folder in the temporary folder whose owner `matches`.
template <typename Matches>
void remove_scratch_dirs(Matches matches) {
    static const QRegularExpression name(QStringLiteral("^lx(?:_[a-z]+)?_(\\d+)_[A-Za-z0-9]{6}$"));
    QDir temp(system_temp_folder());
    const QStringList entries =
        temp.entryList(QStringList{QStringLiteral("lx_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch()) continue;
        if (!matches(m.captured(1).toLongLong())) continue;
        QDir(temp.filePath(entry)).removeRecursively();  // best effort: a busy one stays
    }
}

}  // namespace

namespace {

// Guards folder creation against the last clean-up; never destroyed, as it is used up to the
// process's last moment.
std::mutex& leaving_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
bool leaving = false;

}  // namespace

ScratchDir::ScratchDir(const QString& prefix) {
    const std::lock_guard lock(leaving_mutex());
    if (leaving) throw Error(QStringLiteral("程序正在退出，不再创建临时目录"));
    dir_ = std::make_unique<QTemporaryDir>(
        system_temp_folder() + QLatin1Char('/') + prefix + QLatin1Char('_') +
        QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_XXXXXX"));
    if (!dir_->isValid()) {
        throw Error(QStringLiteral("无法创建临时目录：%1").arg(dir_->errorString()));
    }
}

void remove_stale_scratch_dirs() {
    const qint64 self = QCoreApplication::applicationPid();
    remove_scratch_dirs([self](qint64 pid) { return pid != self && !process_is_running(pid); });
}

void remove_own_scratch_dirs() {
    const std::lock_guard lock(leaving_mutex());
    leaving = true;
    const qint64 self = QCoreApplication::applicationPid();
    remove_scratch_dirs([self](qint64 pid) { return pid == self; });
    remove_own_temp_files();
}

}  // namespace lx
