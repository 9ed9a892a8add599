#include "common/process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <mutex>
#include <set>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#endif

namespace lx {

namespace {

std::mutex& registry_mutex() {
    static auto* m = new std::mutex;  // never destroyed: used up to the last moment of the process
    return *m;
}

std::set<qint64>& registry() {
    static auto* pids = new std::set<qint64>;
    return *pids;
}

#ifdef Q_OS_WIN
// The Windows counterpart of the parent-death signal used on Linux: every child is put in
// this job, and the system kills whatever is left in it when its last handle closes, which
// is when this process ends, however it ends. The handle is never closed before that, nor
// inherited by the children. Null when the job cannot be made.
HANDLE kill_on_close_job() {
    static const HANDLE job = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (!h) return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits,
                                     sizeof(limits))) {
            CloseHandle(h);
            return HANDLE(nullptr);
        }
        return h;
    }();
    return job;
}
#endif

void kill_pid(qint64 pid) {
#ifdef Q_OS_WIN
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(h, 1);
        CloseHandle(h);
    }
#else
    // The child made itself a group leader before exec; its own children are in that group.
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

class Registration {
public:
    explicit Registration(qint64 pid) : pid_(pid) {
        std::lock_guard lock(registry_mutex());
        registry().insert(pid_);
    }
    ~Registration() {
        std::lock_guard lock(registry_mutex());
        registry().erase(pid_);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    qint64 pid_;
};

// Waits for the child to end; false when it must be killed (time limit or cancel request),
// with the reason set in result.
bool wait_for_child(QProcess& proc, const ProcessOptions& options, ProcessResult& result) {
    if (!options.cancel) {
        if (proc.waitForFinished(options.timeout_ms)) return true;
        result.timed_out = proc.state() != QProcess::NotRunning;
        return false;
    }
    constexpr int kCancelPollMs = 100;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (options.cancel->is_set()) {
            result.cancelled = true;
            return false;
        }
        int slice = kCancelPollMs;
        if (options.timeout_ms >= 0) {
            const qint64 left = options.timeout_ms - clock.elapsed();
            if (left <= 0) {
                result.timed_out = true;
                return false;
            }
            slice = static_cast<int>(std::min<qint64>(slice, left));
        }
        if (proc.waitForFinished(slice)) return true;
        if (proc.state() == QProcess::NotRunning) return true;
    }
}

}  // namespace

ProcessResult run_process(const QString& program, const QStringList& args,
                          const ProcessOptions& options) {
    ProcessResult result;
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = options.env_defaults.begin(); it != options.env_defaults.end(); ++it) {
        if (!env.contains(it.key())) env.insert(it.key(), it.value());
    }
    for (auto it = options.env.begin(); it != options.env.end(); ++it) {
        env.insert(it.key(), it.value());
    }
    proc.setProcessEnvironment(env);
    if (!options.working_dir.isEmpty()) proc.setWorkingDirectory(options.working_dir);
#ifdef Q_OS_WIN
    // The child starts suspended and runs only once it is in the job, so that nothing it
    // starts itself escapes the job. QProcess keeps the process information until it ends.
    PROCESS_INFORMATION* started = nullptr;
    proc.setCreateProcessArgumentsModifier([&started](QProcess::CreateProcessArguments* a) {
        a->flags |= CREATE_NO_WINDOW | CREATE_SUSPENDED;
        a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        a->startupInfo->wShowWindow = SW_HIDE;
        started = a->processInformation;
    });
#else
    // In the child, before exec: a fresh signal mask (a caller may block signals to handle
    // them in one thread) and a process group of its own, so that a Ctrl-C in the terminal
    // stops the batch between files instead of killing the file being converted.
    // On Linux the child is also killed when we die, even between its start and the moment
    // it is registered for kill_running_children().
    const pid_t parent = getpid();
    proc.setChildProcessModifier([parent] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setpgid(0, 0);
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) ::_exit(127);
#else
        (void)parent;
#endif
    });
#endif
    proc.setProgram(program);
    proc.setArguments(args);
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(-1)) {
        result.error = proc.errorString();
        return result;
    }
    result.started = true;
#ifdef Q_OS_WIN
    if (started) {
        if (HANDLE job = kill_on_close_job()) AssignProcessToJobObject(job, started->hProcess);
        ResumeThread(started->hThread);
    }
#endif
    {
        const qint64 pid = proc.processId();
        Registration reg(pid);
        if (!wait_for_child(proc, options, result)) {
            kill_pid(pid);
            proc.kill();
            proc.waitForFinished(-1);
        }
    }
    result.std_out = proc.readAllStandardOutput();
    result.std_err = proc.readAllStandardError();
    result.crashed = proc.exitStatus() == QProcess::CrashExit;
    result.exit_code = proc.exitCode();
    return result;
}

void kill_running_children() {
    std::lock_guard lock(registry_mutex());
    for (qint64 pid : registry()) kill_pid(pid);
}

bool start_detached(const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
}

}  // namespace lx
