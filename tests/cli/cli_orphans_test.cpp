// Nothing the program starts outlives it, however it ends: a DOC conversion whose LibreOffice
// (a stand-in soffice that starts a child of its own and sleeps, as soffice.bin under its
// launcher) is running when the program is killed outright or its terminal goes away.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "support/test_support.h"

#ifdef Q_OS_LINUX
#include <signal.h>
#endif

namespace lx::test {
namespace {

#ifdef Q_OS_LINUX

bool gone(const QString& pid) {
    const QByteArray stat = read_file("/proc/" + pid + "/stat");
    return stat.isEmpty() || stat.contains(") Z ");
}

TEST(CliOrphans, NoLibreOfficeOutlivesTheProgram) {
    const struct {
        const char* name;
        QList<int> signals;
    } cases[] = {
        {"SIGKILL", {SIGKILL}},
        {"terminal closed: SIGHUP twice", {SIGHUP, SIGHUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString pids = tmp.filePath("pids");
        const QString soffice = tmp.filePath("soffice");
        // Every process id this stand-in and its children have, whichever way it is called.
        write_file(soffice,
                   QStringLiteral("#!/bin/sh\n"
                                  "for a; do last=$a; done\n"
                                  ": > \"$(dirname \"$last\")/.~lock.$(basename \"$last\")#\"\n"
                                  "sleep 3600 & echo $$ $! >> '%1'; wait\n")
                       .arg(pids)
                       .toUtf8());
        QFile::setPermissions(soffice, QFile::ReadOwner | QFile::ExeOwner);
        const QString doc = tmp.filePath("报告.doc");
        ASSERT_TRUE(QFile::copy(data_path("doc/paragraphs.doc"), doc));

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SOFFICE_CMD", soffice);
        env.insert("TMPDIR", tmp.path());
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(LX_CLI_PATH),
                  {"convert", "--to", "txt", "--out", tmp.filePath("out"), doc});
        ASSERT_TRUE(cli.waitForStarted());
        QDeadlineTimer started(60'000);
        while (read_file(pids).isEmpty() && !started.hasExpired()) QThread::msleep(50);
        ASSERT_FALSE(read_file(pids).isEmpty()) << "the stand-in never ran";

        for (int sig : c.signals) {
            ::kill(pid_t(cli.processId()), sig);
            QThread::msleep(100);
        }
        ASSERT_TRUE(cli.waitForFinished(30'000));
        const QStringList started_pids = QString::fromUtf8(read_file(pids))
                                             .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        for (const QString& pid : started_pids) {
            SCOPED_TRACE(pid.toStdString());
            QDeadlineTimer deadline(5000);
            while (!gone(pid) && !deadline.hasExpired()) QThread::msleep(20);
            EXPECT_TRUE(gone(pid));
        }
    }
}

#endif

}  // namespace
}  // namespace lx::test
