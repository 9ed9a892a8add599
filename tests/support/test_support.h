#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace lx::test {

// Fixtures of this repository (tests/data) and of the shared corpus of real files.
QString data_path(const QString& relative);
QString corpus_path(const QString& relative);

// Writes bytes to a file, creating its folders; fails the test on error.
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

// Runs a program and returns its standard output; empty when it failed.
QByteArray run_tool(const QString& program, const QStringList& args, int* exit_code = nullptr);

// True when the program is on the search path.
bool have_tool(const QString& program);

}  // namespace lx::test
