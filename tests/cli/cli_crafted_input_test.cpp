// The command line against crafted names and concurrent runs: nothing overwritten, nothing
// forged in the log, every path either converted or named with a reason.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>

#include "cli_runner.h"
#include "support/test_support.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::test {
namespace {

// Gives the command line real files with awkward names or kinds in a temporary folder, then
// compares the log on standard output with what should have happened. The checks rely on the log's
// layout: results start at index 2 and the summary comes last, so a run over one file prints four
// lines. Each test builds its own folder, and the code is compiled only off Windows because it
// uses POSIX calls.
TEST(CliCraftedInput, TwoRunsIntoOneFolderKeepBothResults) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath("out");
    write_file(tmp.filePath("A/report.txt"), "from A\n");
    write_file(tmp.filePath("B/report.txt"), "from B\n");
    // Both rounds share one output folder. The names from the docx round do not clash with the pdf
    // round, since the extension differs.
    for (const char* target : {"docx", "pdf"}) {
        SCOPED_TRACE(target);
        // Each thread writes only its own element, so no lock is needed; the results are read
        // after both joins.
        CliRun runs[2];
        std::thread a([&] {
            runs[0] =
                run_cli({"convert", "--to", target, "--out", out, tmp.filePath("A/report.txt")});
        });
        std::thread b([&] {
            runs[1] =
                run_cli({"convert", "--to", target, "--out", out, tmp.filePath("B/report.txt")});
        });
        a.join();
        b.join();
        QStringList written;
        for (const CliRun& r : runs) {
            EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
            ASSERT_EQ(r.out_lines.size(), 4);
            // Cuts the output name out of the result line: from "[OK] report.txt ->
            // report(1).docx（…" the first section keeps what follows the arrow, the second what
            // precedes the full-width bracket. The ASCII bracket in "(1)" is not a separator.
            written << r.out_lines[2].section(QStringLiteral(" -> "), 1).section(u'（', 0, 0);
        }
        // Either run may get the plain name first, so the order is removed before comparing.
        // "report(1)." sorts before "report." because "(" has a lower code than ".".
        written.sort();
        const QString ext = QString::fromLatin1(target);
        EXPECT_EQ(written, QStringList({"report(1)." + ext, "report." + ext}));
        QStringList files = QDir(out).entryList({"report*." + ext}, QDir::Files);
        files.sort();
        EXPECT_EQ(files, written);
    }
}

TEST(CliCraftedInput, LineBreaksInANameCannotForgeLogLines) {
    QTemporaryDir tmp;
    // One legal Unix file name that holds a false success line, a false summary claiming 9 files,
    // and a carriage return before the extension.
    const QString name =
        QStringLiteral("a\n[OK] b.txt -> b.docx\n完成：成功 9，跳过 0，失败 0\r.txt");
    write_file(tmp.filePath(name), "text\n");
    const CliRun run =
        run_cli({"convert", "--to", "docx", "--out", tmp.filePath("out"), tmp.path()});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    // The same name as the log must show it, with each break written as a backslash and a letter.
    const QString shown =
        QStringLiteral("a\\n[OK] b.txt -> b.docx\\n完成：成功 9，跳过 0，失败 0\\r");
    // A raw line break from the name would raise this count.
    ASSERT_EQ(run.out_lines.size(), 4) << run.out_lines.join('|').toStdString();
    EXPECT_EQ(run.out_lines[2], QStringLiteral("[OK] %1.txt -> %1.docx").arg(shown));
    EXPECT_EQ(run.out_lines[3], QStringLiteral("完成：成功 1，跳过 0，失败 0"));
    // The status lines on standard error are escaped too.
    for (const QString& line : run.err_lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("[OK]"))) << line.toStdString();
    }
}

TEST(CliCraftedInput, PathsThatLookLikeOptionsAfterDoubleDash) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    write_file(dir.filePath("-h/a.txt"), "a\n");
    write_file(dir.filePath("-reverse/b.txt"), "b\n");
    write_file(dir.filePath("--version/c.txt"), "c\n");
    // The folders must be passed as bare relative names; an absolute path would start with a slash
    // and not resemble an option.
    test::CurrentDir here(tmp.path());
    const CliRun run = run_cli({"convert", "--to", "docx", "--out", tmp.filePath("out"), "--", "-h",
                                "-reverse", "--version"});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    // Three results occupy indices 2 to 4, which puts the summary at 5. Exit code 0 would not be
    // proof enough, because -h taken as an option also exits with 0. value() yields an empty
    // string if the log is shorter.
    EXPECT_EQ(run.out_lines.value(5), QStringLiteral("完成：成功 3，跳过 0，失败 0"))
        << run.out_lines.join('|').toStdString();
    for (const char* name : {"a.docx", "b.docx", "c.docx"}) {
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("out/") + name))) << name;
    }
}

TEST(CliCraftedInput, UnusablePathsAreNamedWithAReason) {
    QTemporaryDir tmp;
    // Raw bytes are used from here on because a QString cannot carry the undecodable name that
    // follows.
    const QByteArray folder = QFile::encodeName(tmp.filePath("in"));
    ASSERT_EQ(mkdir(folder.constData(), 0755), 0);
    const QByteArray bad = folder + "/bad\xff\xfe.txt";  // not UTF-8
    const int fd = open(bad.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x\n", 2), 2);
    close(fd);
    write_file(tmp.filePath("in/good.txt"), "good\n");
    const QString fifo = tmp.filePath("pipe.txt");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the program has to recognise it beforehand.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    struct Case {
        const char* name;
        QStringList args;
        int exit_code;
        QString line;  // a line of standard output
    };
    // The folder also holds good.txt, so that run still succeeds with 0. The FIFO is the only
    // input of its run, which leaves nothing to convert and gives 2. Each of the two invalid bytes
    // is shown as one U+FFFD.
    const Case cases[] = {
        {"undecodable name in a folder",
         {"convert", "--to", "docx", "--out", tmp.filePath("out"), tmp.filePath("in")},
         0,
         QStringLiteral("[跳过] %1/bad\uFFFD\uFFFD.txt 文件名不是有效的 UTF-8 编码，无法打开")
             .arg(tmp.filePath("in"))},
        {"FIFO given directly",
         {"convert", "--to", "docx", fifo},
         2,
         QStringLiteral("[跳过] %1 不是普通文件（管道、设备或套接字），不转换").arg(fifo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err.toStdString();
        // Matches a complete line of the log, not a part of one.
        EXPECT_TRUE(run.out_lines.contains(c.line)) << run.out_lines.join('|').toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("nothing to convert")));
    }
    // A name passed over is counted among the skipped files.
    const CliRun counted =
        run_cli({"convert", "--to", "docx", "--out", tmp.filePath("out2"), tmp.filePath("in")});
    EXPECT_EQ(counted.out_lines.value(counted.out_lines.size() - 1),
              QStringLiteral("完成：成功 1，跳过 1，失败 0"))
        << counted.out_lines.join('|').toStdString();

    // An undecodable name given directly, as a shell passes it from a pattern.
    const ProcessResult direct =
        run_process(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" convert --to docx \"$1\"/bad*",
                                                QStringLiteral(LX_CLI_PATH), tmp.filePath("in")});
    // The shell expands the pattern itself and so passes the raw bytes on. Its exec replaces the
    // shell, which makes this the program's own exit code.
    EXPECT_EQ(direct.exit_code, 2);
    EXPECT_TRUE(
        QString::fromUtf8(direct.std_out).contains(QStringLiteral("文件名不是有效的 UTF-8 编码")))
        << direct.std_out.toStdString();
    unlink(bad.constData());  // Qt cannot name it to clean up
}

// What a folder walk passes over is named with its reason and counted, never dropped in
// silence: the program's own output folders (the image tab's searchable PDFs included), and a
// folder whose name cannot be decoded. Folders whose names begin with ".." are subfolders like
// any other, their log lines name them, a stale temporary in a kept subfolder is removed, and
// a skipped file gets no subfolder.
TEST(CliCraftedInput, PassedOverFoldersAreNamedAndCounted) {
    QTemporaryDir tmp;
    const QString in = tmp.filePath("in");
    const QString out = tmp.filePath("out");
    write_file(in + "/good.txt", "good\n");
    write_file(in + QStringLiteral("/图片OCR输出_PDF/photo.pdf"), "%PDF-1.4\n");
    write_file(in + QStringLiteral("/转换输出_PDF/old.pdf"), "%PDF-1.4\n");
    write_file(in + "/..hidden/a.txt", "hidden\n");
    write_file(in + "/only/b.docx", "not read: a docx is skipped for docx");
    const QByteArray bad_folder = QFile::encodeName(in) + "/bad\xb1\xa8";
    ASSERT_EQ(mkdir(bad_folder.constData(), 0755), 0);
    const QByteArray inside = bad_folder + "/x.txt";
    const int fd = open(inside.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    // A temporary an earlier run left two hours ago in what becomes a kept subfolder.
    const QString stale = out + "/..hidden/.lx-abcdef.tmp";
    write_file(stale, "left over");
    QFile file(stale);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200),
                                 QFileDevice::FileModificationTime));
    file.close();

    const CliRun run = run_cli({"convert", "--to", "docx", "--keep-folders", "--out", out, in});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    const QString all = run.out_lines.join('\n');
    for (const QString& line : {
             QStringLiteral("[跳过] %1/图片OCR输出_PDF 是本程序的输出目录，其中 1 个文件不转换")
                 .arg(in),
             QStringLiteral("[跳过] %1/转换输出_PDF 是本程序的输出目录，其中 1 个文件不转换")
                 .arg(in),
             QStringLiteral(
                 "[跳过] %1/bad\uFFFD\uFFFD 文件夹名不是有效的 UTF-8 编码，其中的文件无法打开")
                 .arg(in),
             QStringLiteral("[OK] good.txt -> good.docx"),
             QStringLiteral("[OK] ..hidden/a.txt -> a.docx"),
             QStringLiteral("[跳过] only/b.docx 已是 DOCX"),
             QStringLiteral("完成：成功 2，跳过 4，失败 0"),
         }) {
        EXPECT_TRUE(run.out_lines.contains(line)) << line.toStdString() << "\n"
                                                  << all.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(out + "/..hidden/a.docx"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(out + "/only"));

    // This batch's own output folder inside the input, whatever its name: a second run takes
    // none of the first one's outputs, and says so.
    const QString inner = in + "/成果";
    ASSERT_EQ(run_cli({"convert", "--to", "docx", "--out", inner, in + "/good.txt"}).exit_code, 0);
    const CliRun again = run_cli({"convert", "--to", "txt", "--out", inner, in});
    EXPECT_TRUE(again.out_lines.contains(
        QStringLiteral("[跳过] %1 是本次的输出目录，其中 1 个文件不转换").arg(inner)))
        << again.out_lines.join('\n').toStdString();
    EXPECT_FALSE(again.out_lines.join('\n').contains(QStringLiteral("good.docx ->")));
    unlink(inside.constData());
    rmdir(bad_folder.constData());
}

}  // namespace
}  // namespace lx::test
#endif
