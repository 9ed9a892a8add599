/*
 * Starts the program at LX_CLI_PATH and waits, reports a test failure if it did not start or
 * crashed, and hands back its exit code and both streams decoded as UTF-8.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace lx::test {

namespace {

QStringList lines_of(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // A closing line break leaves an empty last piece, which is dropped: "a\n" gives one line,
    // "a\n\n" gives "a" and "".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

CliRun run_cli(const QStringList& args, const ProcessOptions& options) {
    const ProcessResult r = run_process(QStringLiteral(LX_CLI_PATH), args, options);
    EXPECT_TRUE(r.started) << r.error.toStdString();
    EXPECT_FALSE(r.crashed);
    return {r.exit_code, lines_of(r.std_out), lines_of(r.std_err), QString::fromUtf8(r.std_err)};
}

}  // namespace lx::test
