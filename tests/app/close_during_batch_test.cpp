// Closing the window during a batch ends the program at once and leaves no Tesseract behind;
// during a DOC batch it leaves no LibreOffice and none of the user's documents in the
// temporary folder. The closing side runs in a child process (this same test program), since
// it ends it.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "app/app_fixture.h"
#include "app/shutdown.h"
#include "app/start_stop_row.h"
#include "common/process.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

#ifdef Q_OS_LINUX
#include <unistd.h>

using namespace lx;

namespace {

const char* kPidFileVar = "LX_CLOSE_TEST_PID_FILE";

// The first child of this process whose program is tesseract or pdftoppm, or 0.
qint64 running_ocr_child() {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        const QByteArray stat = lx::test::read_file("/proc/" + entry + "/stat");
        const int close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[1].toLongLong() != getpid()) continue;
        const QByteArray comm = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
        if (comm == "tesseract" || comm == "pdftoppm") return pid;
    }
    return 0;
}

bool process_gone(qint64 pid) {
    const QByteArray stat = lx::test::read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.isEmpty() || stat.contains(") Z ");
}

}  // namespace

TEST(CloseDuringBatch, ChildSide) {
    const QString pid_file = qEnvironmentVariable(kPidFileVar);
    if (pid_file.isEmpty()) GTEST_SKIP() << "run by CloseDuringBatch.LeavesNoChildBehind";
    lx::test::AppFixture f(true, discover_tools());
    // In the parent's temporary folder, so that the output folder is made there too.
    const QString scan = QFileInfo(pid_file).dir().filePath("scan3.pdf");
    ASSERT_TRUE(QFile::copy(lx::test::data_path("ocr/scan3.pdf"), scan));
    f.window->add_paths({scan});
    f.doc().force_ocr_check()->setChecked(true);
    f.doc().engine_menu()->setCurrentIndex(2);  // Tesseract: the child process this test is about
    f.doc().dpi_entry()->setText("1200");       // slow enough to be caught in the middle of a page
    f.doc().start_stop()->start_button()->click();
    QElapsedTimer t;
    t.start();
    qint64 child = 0;
    // The batch starts once its plan is made off this thread: events must be handled.
    while (!(child = running_ocr_child()) && t.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    lx::test::write_file(pid_file, QByteArray::number(child));
    f.window->close();  // what the window's close button does; main then leaves at once
    quit_now(0, [&] { f.window->stop_batch(); });
}

// The child's temporary and cache folders are the parent's private ones (TMPDIR,
// XDG_CACHE_HOME); the window closes while LibreOffice converts a batch of DOC files.
TEST(CloseDuringBatch, DocChildSide) {
    const QString pid_file = qEnvironmentVariable(kPidFileVar);
    if (pid_file.isEmpty() || !qEnvironmentVariableIsSet("LX_CLOSE_TEST_DOCS")) {
        GTEST_SKIP() << "run by CloseDuringBatch.LeavesNoDocumentBehind";
    }
    const ToolPaths tools = discover_tools();
    ASSERT_TRUE(tools.soffice.has_value()) << "the test needs the real LibreOffice";
    lx::test::AppFixture f(true, tools);
    const QDir docs(qEnvironmentVariable("LX_CLOSE_TEST_DOCS"));
    QStringList files;
    for (const QString& name : docs.entryList({"*.doc"})) files << docs.filePath(name);
    f.window->add_paths(files);
    lx::test::choose(f.doc().format_menu(), 1);  // docx
    f.doc().start_stop()->start_button()->click();
    // Caught once LibreOffice has handed out results: a result folder in the session's
    // scratch folder.
    const QDir temp(qEnvironmentVariable("TMPDIR"));
    QElapsedTimer t;
    t.start();
    bool converting = false;
    while (!converting && t.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
        for (const QString& session : temp.entryList({"lx_office_*"}, QDir::Dirs)) {
            if (!QDir(temp.filePath(session)).entryList({"out*"}, QDir::Dirs).isEmpty()) {
                converting = true;
            }
        }
    }
    lx::test::write_file(pid_file, converting ? "converting" : "never");
    f.window->close();
    quit_now(0, [&] { f.window->stop_batch(); });
}

TEST(CloseDuringBatch, LeavesNoDocumentBehind) {
    QTemporaryDir docs, cache, work;
    const QString temp = work.filePath("tmp");
    const QString runtime = work.filePath("run");  // else Qt makes one in TMPDIR
    ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(QFile::copy(lx::test::data_path("doc/rich.doc"),
                                docs.filePath(QStringLiteral("报告%1.doc").arg(i))));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString pid_file = work.filePath("state");
        QFile::remove(pid_file);
        ProcessOptions options;
        options.env.insert(kPidFileVar, pid_file);
        options.env.insert("LX_CLOSE_TEST_DOCS", docs.path());
        options.env.insert("TMPDIR", temp);
        options.env.insert("XDG_CACHE_HOME", cache.path());
        options.env.insert("XDG_RUNTIME_DIR", runtime);
        options.timeout_ms = 120000;
        const ProcessResult r =
            run_process(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=CloseDuringBatch.DocChildSide"}, options);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.std_out.toStdString();
        EXPECT_EQ(lx::test::read_file(pid_file), "converting");
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        QElapsedTimer wait;
        wait.start();
        QStringList left;
        do {
            left.clear();
            for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
                if (lx::test::read_file("/proc/" + pid + "/cmdline").contains(temp.toUtf8()) &&
                    !lx::test::read_file("/proc/" + pid + "/stat").contains(") Z ")) {
                    left << pid;
                }
            }
        } while (!left.isEmpty() && wait.elapsed() < 3000 && (QThread::msleep(50), true));
        EXPECT_EQ(left, QStringList()) << "LibreOffice outlived the window";
    }
}

TEST(CloseDuringBatch, LeavesNoChildBehind) {
    QTemporaryDir tmp;
    const QString pid_file = tmp.filePath("pid");
    ProcessOptions options;
    options.env.insert(kPidFileVar, pid_file);
    options.timeout_ms = 60000;
    QElapsedTimer t;
    t.start();
    const ProcessResult r = run_process(QCoreApplication::applicationFilePath(),
                                        {"--gtest_filter=CloseDuringBatch.ChildSide"}, options);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.std_out.toStdString();
    const qint64 child = lx::test::read_file(pid_file).toLongLong();
    ASSERT_GT(child, 0) << "no Tesseract was running when the window closed";
    QElapsedTimer wait;
    wait.start();
    while (!process_gone(child) && wait.elapsed() < 300) QThread::msleep(20);
    EXPECT_TRUE(process_gone(child)) << "Tesseract " << child << " outlived the window";
}
#endif
