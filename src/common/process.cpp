#include "common/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <mutex>
#include <set>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <sys/resource.h>
#include <cerrno>
#include <csignal>
#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

#ifdef Q_OS_LINUX
// A pipe whose write end only this process keeps (close-on-exec, so children drop it when they
// start their program). Its read end reports end-of-file once this process is gone, however it
// ended. Made once, before any child, and never closed.
struct DeathPipe {
    int read_end = -1;
    int write_end = -1;
};

const DeathPipe& death_pipe() {
    static const DeathPipe pipe_ends = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return DeathPipe{};
        return DeathPipe{fds[0], fds[1]};
    }();
    return pipe_ends;
}

// Runs in a process forked from a new child before it starts its program, so only
// async-signal-safe calls. The parent-death signal reaches only the child itself; what the
// child starts (LibreOffice's soffice.bin under its launcher) would live on. This watcher
// waits for the death pipe's end-of-file, then kills the child's whole group; it leaves as
// soon as that group is empty. It sits in a group of its own, so the group kill and the
// group test do not count it.
[[noreturn]] void watch_group(pid_t group, int read_end) {
    prctl(PR_SET_NAME, "lx-watch", 0, 0, 0);  // in ps: not a second copy of the program
    setpgid(0, 0);
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    // Nothing of the child's but the pipe: its output pipes must not stay open through us.
    dup2(read_end, 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    // Every other descriptor, QProcess's start-up pipe included (it waits for its end).
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 65536; ++fd) ::close(fd);
    }
    for (;;) {
        pollfd ends{0, POLLIN, 0};
        const int ready = ::poll(&ends, 1, 500);
        if (ready > 0) {  // nobody ever writes: readable means the parent is gone
            ::kill(-group, SIGKILL);
            ::_exit(0);
        }
        if (::kill(-group, 0) != 0 && errno == ESRCH) ::_exit(0);
    }
}
#endif

// Sets up a QProcess as every child of ours starts: no console window on Windows; elsewhere a
// fresh signal mask (a caller may block signals to handle them in one thread), a process group
// of its own (a Ctrl-C in the terminal stops the batch between files instead of killing the
// file being converted) and, on Linux, death with this process: the parent-death signal for
// the child (even before it is registered), the watcher above for what it starts.
void prepare_child(QProcess& proc, const ProcessOptions& options,
                   [[maybe_unused]] void** process_information) {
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
    // The child starts suspended and runs only once it is in the job (after_start), so that
    // nothing it starts itself escapes the job. QProcess keeps the process information until
    // it ends.
    proc.setCreateProcessArgumentsModifier(
        [process_information](QProcess::CreateProcessArguments* a) {
            a->flags |= CREATE_NO_WINDOW | CREATE_SUSPENDED;
            a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            a->startupInfo->wShowWindow = SW_HIDE;
            *process_information = a->processInformation;
        });
#else
    const pid_t parent = getpid();
#ifdef Q_OS_LINUX
    const DeathPipe pipe_ends = death_pipe();
#endif
    const qint64 memory_limit = options.memory_limit_bytes;
    proc.setChildProcessModifier([=] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setpgid(0, 0);
        if (memory_limit > 0) {
            const rlimit bound{rlim_t(memory_limit), rlim_t(memory_limit)};
            setrlimit(RLIMIT_AS, &bound);
        }
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) ::_exit(127);
        if (pipe_ends.read_end >= 0) {
            const pid_t self = getpid();
            if (::fork() == 0) watch_group(self, pipe_ends.read_end);
        }
#else
        (void)parent;
#endif
    });
#endif
}

// After a successful start: on Windows, the child joins the kill-on-close job (and, with a
// memory bound, a job of its own nested in it that bounds each of its processes' committed
// memory; the job lives as long as a process is in it) and runs.
void after_start([[maybe_unused]] void* process_information,
                 [[maybe_unused]] qint64 memory_limit_bytes) {
#ifdef Q_OS_WIN
    if (auto* started = static_cast<PROCESS_INFORMATION*>(process_information)) {
        if (HANDLE job = kill_on_close_job()) AssignProcessToJobObject(job, started->hProcess);
        if (memory_limit_bytes > 0) {
            if (HANDLE bound = CreateJobObjectW(nullptr, nullptr)) {
                JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
                limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
                limits.ProcessMemoryLimit = SIZE_T(memory_limit_bytes);
                if (SetInformationJobObject(bound, JobObjectExtendedLimitInformation, &limits,
                                            sizeof(limits))) {
                    AssignProcessToJobObject(bound, started->hProcess);
                }
                CloseHandle(bound);
            }
        }
        ResumeThread(started->hThread);
    }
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
    void* process_information = nullptr;
    prepare_child(proc, options, &process_information);
    proc.setProgram(program);
    proc.setArguments(args);
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(-1)) {
        result.error = proc.errorString();
        return result;
    }
    result.started = true;
    after_start(process_information, options.memory_limit_bytes);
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

struct BackgroundProcess::Child {
    QProcess proc;
    std::unique_ptr<Registration> registration;
};

BackgroundProcess::BackgroundProcess(const QString& program, const QStringList& args,
                                     const QString& output_file, const ProcessOptions& options)
    : child_(std::make_unique<Child>()) {
    QProcess& proc = child_->proc;
    void* process_information = nullptr;
    prepare_child(proc, options, &process_information);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardOutputFile(output_file, QIODevice::Append);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProgram(program);
    proc.setArguments(args);
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(-1)) {
        error_ = proc.errorString();
        return;
    }
    after_start(process_information, options.memory_limit_bytes);
    pid_ = proc.processId();
    child_->registration = std::make_unique<Registration>(pid_);
}

BackgroundProcess::~BackgroundProcess() {
    end();
}

bool BackgroundProcess::running() const {
    if (pid_ <= 0) return false;
    child_->proc.waitForFinished(0);  // notices an end without an event loop
    return child_->proc.state() != QProcess::NotRunning;
}

void BackgroundProcess::end() {
    if (pid_ <= 0 || !child_->registration) return;
    kill_pid(pid_);
    child_->proc.kill();
    child_->proc.waitForFinished(-1);
    child_->registration.reset();
}

void BackgroundProcess::end_gently(int wait_ms) {
#ifndef Q_OS_WIN
    if (pid_ > 0 && child_->registration && running()) {
        // A launcher (LibreOffice's oosplash) ends once what it started has ended.
        ::kill(-static_cast<pid_t>(pid_), SIGTERM);
        child_->proc.waitForFinished(wait_ms);
    }
#else
    (void)wait_ms;
#endif
    end();
}

qint64 BackgroundProcess::group_cpu_ms() const {
#ifdef Q_OS_LINUX
    if (pid_ <= 0) return -1;
    static const long ticks = sysconf(_SC_CLK_TCK);
    qint64 total = 0;
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.read(1024);
        // After the name in parentheses: state, ppid, pgrp, ... utime (14th), stime (15th).
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13 || fields[2].toLongLong() != pid_) continue;
        total += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return ticks > 0 ? total * 1000 / ticks : -1;
#else
    return -1;
#endif
}

void kill_running_children() {
    std::lock_guard lock(registry_mutex());
    for (qint64 pid : registry()) kill_pid(pid);
}

bool start_detached(const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
}

}  // namespace lx
