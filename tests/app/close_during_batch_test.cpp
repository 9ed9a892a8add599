// Closing the window during a batch ends the program at once and leaves no Tesseract behind.
// The closing side runs in a child process (this same test program), since it ends it.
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
    quit_now(0);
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
