#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <new>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/errors.h"
#include "common/process.h"

namespace lx::test {

QString data_path(const QString& relative) {
    return QDir(QStringLiteral(LX_TEST_DATA_DIR)).filePath(relative);
}

QString corpus_path(const QString& relative) {
    return QDir::cleanPath(QDir(QStringLiteral(LX_CORPUS_DIR)).filePath(relative));
}

void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray run_tool(const QString& program, const QStringList& args, int* exit_code) {
    ProcessResult r = run_process(program, args);
    if (exit_code) *exit_code = r.started ? r.exit_code : -1;
    return r.std_out;
}

bool have_tool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.message();
    }
    ADD_FAILURE() << "no error";
    return QStringLiteral("<no error>");
}

CurrentDir::CurrentDir(const QString& path) : saved_(QDir::currentPath()) {
    QDir::setCurrent(path);
}

CurrentDir::~CurrentDir() {
    QDir::setCurrent(saved_);
}

PrivateTempFolder::PrivateTempFolder()
    : saved_(qgetenv("TMPDIR")), was_set_(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", dir_.path().toLocal8Bit());
}

PrivateTempFolder::~PrivateTempFolder() {
    if (was_set_) {
        qputenv("TMPDIR", saved_);
    } else {
        qunsetenv("TMPDIR");
    }
}

QStringList PrivateTempFolder::entries(const QStringList& name_filters) const {
    return QDir(dir_.path())
        .entryList(name_filters, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

namespace {

// The virtual memory of this process in bytes, -1 when unknown.
qint64 virtual_size() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            return line.mid(7).trimmed().split(' ').first().toLongLong() << 10;
        }
    }
    return -1;
}

}  // namespace

int run_with_memory_ceiling(qint64 budget, const std::function<bool()>& f) {
#ifdef _WIN32
    (void)budget;
    return f() ? 0 : 1;
#else
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlim_t limit = rlim_t(virtual_size() + budget);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_AS, &r);
        int code = 3;
        try {
            code = f() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            code = 2;
        } catch (...) {
            code = 3;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
#endif
}

}  // namespace lx::test
