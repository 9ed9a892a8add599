#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace lx::test {

// Fixtures of this repository (tests/data) and the corpus of real files (tests/data/corpus).
QString data_path(const QString& relative);
QString corpus_path(const QString& relative);

// Writes bytes to a file, creating its folders; fails the test on error.
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

// Runs a program and returns its standard output; empty when it failed.
QByteArray run_tool(const QString& program, const QStringList& args, int* exit_code = nullptr);

// True when the program is on the search path.
bool have_tool(const QString& program);

// The message of the lx::Error the call throws; when it throws none the test fails and the
// result is "<no error>".
QString error_of(const std::function<void()>& call);

// Sets the process's current folder for one scope.
class CurrentDir {
public:
    explicit CurrentDir(const QString& path);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    QString saved_;
};

// Points the system temporary folder (TMPDIR) at a new, empty folder for one scope, so that
// what a conversion leaves there can be seen; entries() lists it, or the names that match one
// of the filters ("lx*").
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    QString path() const { return dir_.path(); }
    QStringList entries(const QStringList& name_filters = {}) const;

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool was_set_ = false;
};

// Runs f in a child process whose address space may grow by at most `budget` bytes past what
// it has when it starts (setrlimit RLIMIT_AS; POSIX only). Returns 0 when f returned true, 1
// when it returned false, 2 when memory ran out (std::bad_alloc), 3 for any other exception,
// 100 + the signal when the child was killed.
int run_with_memory_ceiling(qint64 budget, const std::function<bool()>& f);

}  // namespace lx::test
