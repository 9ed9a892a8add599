#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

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
};

// Runs a program with an argument vector (never a shell), waits for it and captures both
// output streams whole. On Windows no console window is shown. While it runs, the child is
// known to kill_running_children(). Elsewhere the child leads a process group of its own, and
// a kill (time limit, kill_running_children) ends the whole group, so helpers that a launcher
// such as LibreOffice's soffice starts die with it.
ProcessResult run_process(const QString& program, const QStringList& args,
                          const ProcessOptions& options = {});

// Kills every child started by run_process that is still running. Used when the window
// closes, so that no Tesseract or pdftoppm outlives the program.
void kill_running_children();

// Hands a program to the system without waiting for it (opening a folder in the file manager).
bool start_detached(const QString& program, const QStringList& args);

}  // namespace lx
