#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/stop_flag.h"

namespace lx {

struct ProcessResult {
    bool started = false;    // false: the program could not be run at all
    bool crashed = false;    // ended by a signal or killed
    bool timed_out = false;  // killed because it outlived ProcessOptions::timeout_ms
    bool cancelled = false;  // killed because ProcessOptions::cancel was set
    int exit_code = -1;
    QByteArray std_out;
    QByteArray std_err;
    QString error;  // why it did not start, in the system's words
};

struct ProcessOptions {
    // Added to (or replacing in) the inherited environment.
    QMap<QString, QString> env;
    // Only set when the inherited environment lacks the variable.
    QMap<QString, QString> env_defaults;
    QString working_dir;
    int timeout_ms = -1;  // -1: wait as long as it takes; then the child is killed
    // When given and set while the child runs, the child is killed (within a tenth of a second).
    const StopFlag* cancel = nullptr;
    // Above 0: the child's memory is bounded to this many bytes, so that one input cannot take
    // the machine's memory; an allocation past it fails in the child. The address space
    // (RLIMIT_AS) on Unix, committed memory per process (a job object) on Windows; inherited by
    // what the child starts.
    qint64 memory_limit_bytes = 0;
};

// Runs a program with an argument vector (never a shell), waits for it and captures both
// output streams whole. On Windows no console window is shown. While it runs, the child is
// known to kill_running_children(). Elsewhere the child leads a process group of its own, and
// a kill (time limit, kill_running_children) ends the whole group, so helpers that a launcher
// such as LibreOffice's soffice starts die with it.
// Nothing a child starts outlives this process, however it ends (SIGKILL included): on Linux a
// small watcher forked beside each child kills the child's group when this process is gone;
// on Windows every child is in a job that the system kills when this process ends.
ProcessResult run_process(const QString& program, const QStringList& args,
                          const ProcessOptions& options = {});

// A program left running while the caller goes on (a LibreOffice serving a batch). Started
// like run_process's children (own process group, killed with this process however it ends)
// and known to kill_running_children() while it runs; end() or the destructor kills it with
// its group. Both output streams go to output_file (appended), never to a pipe that could fill
// up. ProcessOptions::timeout_ms and cancel are not used. Use it from one thread.
class BackgroundProcess {
public:
    BackgroundProcess(const QString& program, const QStringList& args, const QString& output_file,
                      const ProcessOptions& options = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return pid_ > 0; }
    QString error() const { return error_; }  // why it did not start
    qint64 pid() const { return pid_; }
    bool running() const;
    // Kills the program and everything in its group, and waits for it. Safe to call again.
    void end();
    // Asks the program and its group to end (SIGTERM), gives the program up to wait_ms to do
    // so, then end().
    // On Windows the same as end().
    void end_gently(int wait_ms);
    // The processor time (user and system, in milliseconds) used so far by the processes of
    // the program's group that still run; -1 where it cannot be read (not Linux).
    qint64 group_cpu_ms() const;

private:
    struct Child;
    std::unique_ptr<Child> child_;
    qint64 pid_ = 0;
    QString error_;
};

// Kills every child started by run_process that is still running. Used when the window
// closes, so that no Tesseract or pdftoppm outlives the program.
void kill_running_children();

// Hands a program to the system without waiting for it (opening a folder in the file manager).
bool start_detached(const QString& program, const QStringList& args);

}  // namespace lx
