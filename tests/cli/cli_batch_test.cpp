// Batches run through the built command-line program: what it prints, what it writes and
// how it ends.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli_runner.h"
#include "support/test_support.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace lx::test {
namespace {

const QString kRule(50, QLatin1Char('='));

QString copy_in(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    return to;
}

QString doc_header(const QString& format, const QString& folder) {
    return QStringLiteral("开始转换：目标格式 = %1  输出目录 = %2").arg(format, folder);
}

// A mixed batch of DOCX, PDF and TXT for each target: the log on standard output line by line,
// the plain status lines on standard error, the files written.
TEST(CliBatch, MixedBatchForEachTarget) {
    struct Case {
        QString target;
        QStringList logs;
        QString final_text;
        QStringList written;
        QByteArray magic;  // how each written file begins
    };
    const Case cases[] = {
        {QStringLiteral("txt"),
         {QStringLiteral("[OK] paragraphs.docx -> paragraphs.txt"),
          QStringLiteral("[OK] three_pages.pdf -> three_pages.txt"),
          QStringLiteral("[跳过] note.txt 已是 TXT")},
         QStringLiteral("完成：成功 2，跳过 1，失败 0"),
         {QStringLiteral("paragraphs.txt"), QStringLiteral("three_pages.txt")},
         {}},
        {QStringLiteral("docx"),
         {QStringLiteral("[跳过] paragraphs.docx 已是 DOCX"),
          QStringLiteral("[OK] three_pages.pdf -> three_pages.docx"),
          QStringLiteral("[OK] note.txt -> note.docx")},
         QStringLiteral("完成：成功 2，跳过 1，失败 0"),
         {QStringLiteral("three_pages.docx"), QStringLiteral("note.docx")},
         "PK"},
        // A Word file goes through LibreOffice's export where it is found, the default.
        {QStringLiteral("pdf"),
         {QStringLiteral("[OK] paragraphs.docx -> paragraphs.pdf（保留版式）"),
          QStringLiteral("[跳过] three_pages.pdf 已是 PDF"),
          QStringLiteral("[OK] note.txt -> note.pdf（文本渲染）")},
         QStringLiteral("完成：成功 2，跳过 1，失败 0"),
         {QStringLiteral("paragraphs.pdf"), QStringLiteral("note.pdf")},
         "%PDF-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        QTemporaryDir tmp;
        const QStringList inputs = {copy_in(data_path(QStringLiteral("docx/paragraphs.docx")),
                                            tmp.filePath(QStringLiteral("in/paragraphs.docx"))),
                                    copy_in(data_path(QStringLiteral("pdf/three_pages.pdf")),
                                            tmp.filePath(QStringLiteral("in/three_pages.pdf"))),
                                    tmp.filePath(QStringLiteral("in/note.txt"))};
        write_file(inputs[2], "第一行  \n第二行\n");

        // No display and no platform chosen: the program picks the offscreen one itself.
        ProcessOptions no_display;
        no_display.env = {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                          {QStringLiteral("DISPLAY"), QString()},
                          {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
        const CliRun run = run_cli(
            QStringList{QStringLiteral("convert"), QStringLiteral("--to"), c.target} + inputs,
            no_display);
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();

        const QString out_dir = tmp.filePath(QStringLiteral("in/转换输出_") + c.target.toUpper());
        EXPECT_EQ(run.out_lines, QStringList({kRule, doc_header(c.target, out_dir)}) + c.logs +
                                     QStringList{c.final_text});
        EXPECT_EQ(run.err_lines, (QStringList{QStringLiteral("[  0%] 处理 1/3: paragraphs.docx"),
                                              QStringLiteral("[ 33%] 处理 2/3: three_pages.pdf"),
                                              QStringLiteral("[ 67%] 处理 3/3: note.txt"),
                                              QStringLiteral("[100%] ") + c.final_text}));
        QStringList written = QDir(out_dir).entryList(QDir::Files, QDir::Name);
        QStringList expected = c.written;
        expected.sort();
        EXPECT_EQ(written, expected);
        for (const QString& name : c.written) {
            EXPECT_TRUE(read_file(QDir(out_dir).filePath(name)).startsWith(c.magic))
                << name.toStdString();
        }
    }
}

TEST(CliBatch, TextTargetWritesTheExtractedText) {
    QTemporaryDir tmp;
    const CliRun run = run_cli({QStringLiteral("convert"), QStringLiteral("--to=txt"),
                                QStringLiteral("--out"), tmp.filePath(QStringLiteral("out")),
                                data_path(QStringLiteral("pdf/three_pages.pdf"))});
    EXPECT_EQ(run.exit_code, 0);
    const QString text =
        QString::fromUtf8(read_file(tmp.filePath(QStringLiteral("out/three_pages.txt"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Page one 第一页"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page two 第二页")));
}

// Folders are searched like the window's lists: recursively, by extension, each file once;
// the default folder sits beside the files.
TEST(CliBatch, FoldersExpandLikeTheWindowsList) {
    QTemporaryDir tmp;
    const QString top = tmp.filePath(QStringLiteral("docs"));
    write_file(top + QStringLiteral("/a.TXT"), "a\n");
    write_file(top + QStringLiteral("/sub/b.txt"), "b\n");
    write_file(top + QStringLiteral("/sub/c.txt.bak"), "c\n");
    const CliRun run = run_cli({QStringLiteral("convert"), QStringLiteral("--to"),
                                QStringLiteral("docx"), top, top + QStringLiteral("/sub/b.txt")});
    EXPECT_EQ(run.exit_code, 0);
    const QString out_dir = top + QStringLiteral("/转换输出_DOCX");
    ASSERT_EQ(run.out_lines.size(), 5);
    EXPECT_EQ(run.out_lines[1], doc_header(QStringLiteral("docx"), out_dir));
    EXPECT_EQ(run.out_lines[2], QStringLiteral("[OK] a.TXT -> a.docx"));  // a folder's files first
    EXPECT_EQ(run.out_lines[3], QStringLiteral("[OK] b.txt -> b.docx"));
    EXPECT_EQ(run.out_lines[4], QStringLiteral("完成：成功 2，跳过 0，失败 0"));
}

// One failed file makes the exit status 1; the batch goes on after it.
TEST(CliBatch, FailedFileGivesStatusOne) {
    QTemporaryDir tmp;
    write_file(tmp.filePath(QStringLiteral("bad.pdf")), "this is not a PDF\n");
    write_file(tmp.filePath(QStringLiteral("good.txt")), "fine\n");
    const QString out_dir = tmp.filePath(QStringLiteral("out"));
    const CliRun run =
        run_cli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("docx"),
                 QStringLiteral("--out"), out_dir, tmp.filePath(QStringLiteral("bad.pdf")),
                 tmp.filePath(QStringLiteral("good.txt"))});
    EXPECT_EQ(run.exit_code, 1);
    ASSERT_EQ(run.out_lines.size(), 5);
    EXPECT_EQ(run.out_lines[1], doc_header(QStringLiteral("docx"), out_dir));
    EXPECT_TRUE(run.out_lines[2].startsWith(QStringLiteral("[错误] bad.pdf -> ")))
        << run.out_lines[2].toStdString();
    EXPECT_GT(run.out_lines[2].size(), QStringLiteral("[错误] bad.pdf -> ").size());
    EXPECT_EQ(run.out_lines[3], QStringLiteral("[OK] good.txt -> good.docx"));
    EXPECT_EQ(run.out_lines[4], QStringLiteral("完成：成功 1，跳过 0，失败 1"));
    EXPECT_TRUE(QFileInfo::exists(out_dir + QStringLiteral("/good.docx")));

    // An output folder that cannot be made (a file is in the way) fails every file, with the
    // system's reason, and the run still ends with its final status.
    const CliRun blocked =
        run_cli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("docx"),
                 QStringLiteral("--out"), tmp.filePath(QStringLiteral("good.txt")),
                 tmp.filePath(QStringLiteral("good.txt"))});
    EXPECT_EQ(blocked.exit_code, 1);
    ASSERT_EQ(blocked.out_lines.size(), 4) << blocked.out_lines.join('\n').toStdString();
    EXPECT_TRUE(blocked.out_lines[2].startsWith(QStringLiteral("[错误] 无法创建输出目录：")))
        << blocked.out_lines[2].toStdString();
    // The system's reason in Chinese.
    EXPECT_TRUE(blocked.out_lines[2].endsWith(QStringLiteral("（已有同名的文件）")) ||
                blocked.out_lines[2].endsWith(QStringLiteral("（路径中有一项是文件，不是文件夹）")))
        << blocked.out_lines[2].toStdString();
    EXPECT_EQ(blocked.out_lines[3], QStringLiteral("完成：成功 0，跳过 0，失败 1"));
}

TEST(CliBatch, ImagesGoThroughOcr) {
    QTemporaryDir tmp;
    const QString top = tmp.filePath(QStringLiteral("scans"));
    copy_in(data_path(QStringLiteral("ocr/zh_en.png")), top + QStringLiteral("/zh_en.png"));
    copy_in(data_path(QStringLiteral("ocr/zh_en.png")), top + QStringLiteral("/sub/zh_en.png"));
    write_file(top + QStringLiteral("/readme.txt"), "not an image\n");
    const CliRun run = run_cli({QStringLiteral("ocr"), top});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();

    const QString out_dir = top + QStringLiteral("/图片OCR输出_TXT");
    EXPECT_EQ(run.out_lines,
              (QStringList{kRule, QStringLiteral("开始图片 OCR：输出目录 = ") + out_dir,
                           QStringLiteral("[OK] zh_en.png -> zh_en.txt"),
                           QStringLiteral("[OK] zh_en.png -> zh_en(1).txt"),
                           QStringLiteral("完成：成功 2，失败 0")}));
    EXPECT_EQ(run.err_lines, (QStringList{QStringLiteral("[  0%] 处理 1/2: zh_en.png"),
                                          QStringLiteral("[ 50%] 处理 2/2: zh_en.png"),
                                          QStringLiteral("[100%] 完成：成功 2，失败 0")}));
    // The default language reads both scripts.
    const QString text = QString::fromUtf8(read_file(out_dir + QStringLiteral("/zh_en.txt")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hello OCR World"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("光学字符识别测试"))) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out_dir + QStringLiteral("/zh_en(1).txt")));
}

// "ocr --to pdf --merge": one searchable PDF for the images, in the order given.
TEST(CliBatch, ImagesMergeIntoOneSearchablePdf) {
    QTemporaryDir tmp;
    const QString a = copy_in(data_path(QStringLiteral("ocr/zh_en.png")), tmp.filePath("b.png"));
    const QString b = copy_in(data_path(QStringLiteral("ocr/format.png")), tmp.filePath("a.png"));
    const QString out_dir = tmp.filePath(QStringLiteral("out"));
    const CliRun run =
        run_cli({QStringLiteral("ocr"), QStringLiteral("--to"), QStringLiteral("pdf"),
                 QStringLiteral("--merge"), QStringLiteral("--lang"), QStringLiteral("英文"),
                 QStringLiteral("--out"), out_dir, a, b});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out_lines.mid(2),
              (QStringList{QStringLiteral("[OK] 合并 2 张图片 -> 图片OCR合并.pdf（可搜索 PDF）"),
                           QStringLiteral("完成：成功 2，失败 0")}));
    const QString merged = out_dir + QStringLiteral("/图片OCR合并.pdf");
    const QString first =
        QString::fromUtf8(run_tool("pdftotext", {"-f", "1", "-l", "1", merged, "-"}));
    const QString second =
        QString::fromUtf8(run_tool("pdftotext", {"-f", "2", "-l", "2", merged, "-"}));
    EXPECT_TRUE(first.contains(QStringLiteral("Hello OCR World"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("OCR TEST 42"))) << second.toStdString();
}

TEST(CliBatch, BrokenImageFailsAndLanguageIsPassedOn) {
    QTemporaryDir tmp;
    write_file(tmp.filePath(QStringLiteral("broken.png")), "not a picture");
    const QString good = copy_in(data_path(QStringLiteral("ocr/zh_en.png")),
                                 tmp.filePath(QStringLiteral("good.png")));
    const QString out_dir = tmp.filePath(QStringLiteral("text"));
    const CliRun run = run_cli({QStringLiteral("ocr"), QStringLiteral("--lang"),
                                QStringLiteral("英文"), QStringLiteral("--out"), out_dir,
                                tmp.filePath(QStringLiteral("broken.png")), good});
    EXPECT_EQ(run.exit_code, 1);
    ASSERT_EQ(run.out_lines.size(), 5);
    EXPECT_TRUE(run.out_lines[2].startsWith(QStringLiteral("[错误] broken.png -> ")));
    EXPECT_EQ(run.out_lines[3], QStringLiteral("[OK] good.png -> good.txt"));
    EXPECT_EQ(run.out_lines[4], QStringLiteral("完成：成功 1，失败 1"));
    // English only: the Latin line is read, the Chinese one is not.
    const QString text = QString::fromUtf8(read_file(out_dir + QStringLiteral("/good.txt")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hello OCR World"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("光学"))) << text.toStdString();
}

#ifndef Q_OS_WIN
// Tesseract is asked for its languages once in a batch that may need OCR, and not at all in
// one that cannot: the real Tesseract behind a wrapper that notes each call.
TEST(CliBatch, TesseractsLanguagesAreAskedOncePerBatch) {
    QTemporaryDir tmp;
    const QString calls = tmp.filePath(QStringLiteral("calls.log"));
    const QString wrapper = tmp.filePath(QStringLiteral("tesseract"));
    const QString real = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    ASSERT_FALSE(real.isEmpty()) << "the test needs the real Tesseract";
    write_file(wrapper, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec '%2' \"$@\"\n")
                            .arg(calls, real)
                            .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString image =
        copy_in(data_path(QStringLiteral("ocr/format.png")), tmp.filePath(QStringLiteral("a.png")));
    const QString scan =
        copy_in(data_path(QStringLiteral("ocr/scan3.pdf")), tmp.filePath(QStringLiteral("s.pdf")));
    write_file(tmp.filePath(QStringLiteral("a.txt")), "a\n");
    ProcessOptions options;
    options.env.insert(QStringLiteral("TESSERACT_CMD"), wrapper);
    const struct {
        const char* name;
        QStringList args;
        int list_langs;
    } cases[] = {
        {"text only", {"convert", "--to", "docx", tmp.filePath(QStringLiteral("a.txt"))}, 0},
        {"a scan", {"convert", "--to", "txt", scan}, 1},
        {"an image", {"ocr", image}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(calls);
        const CliRun run = run_cli(
            QStringList(c.args) << QStringLiteral("--out") << tmp.filePath(QStringLiteral("out")),
            options);
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
        const QString log = QString::fromUtf8(read_file(calls));
        EXPECT_EQ(log.count(QStringLiteral("--list-langs")), c.list_langs) << log.toStdString();
    }
}
#endif

#ifndef Q_OS_WIN
// A DOCX named .doc is read as the DOCX it is, said once, in every target: LibreOffice (the
// real one behind a wrapper that notes each start) is never started for it.
TEST(CliBatch, ADocxNamedDocNeverStartsLibreOffice) {
    QTemporaryDir tmp;
    const QString calls = tmp.filePath(QStringLiteral("calls.log"));
    const QString wrapper = tmp.filePath(QStringLiteral("soffice"));
    const QString real = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(real.isEmpty()) << "the test needs the real LibreOffice";
    write_file(wrapper, QStringLiteral("#!/bin/sh\necho started >> '%1'\nexec '%2' \"$@\"\n")
                            .arg(calls, real)
                            .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString fake = copy_in(data_path(QStringLiteral("docx/paragraphs.docx")),
                                 tmp.filePath(QStringLiteral("伪装.doc")));
    ProcessOptions options;
    options.env.insert(QStringLiteral("SOFFICE_CMD"), wrapper);
    const struct {
        QStringList args;
        const char* ok_line;
    } cases[] = {
        {{"--to", "txt"}, "[OK] 伪装.doc -> 伪装.txt"},
        {{"--to", "docx"}, "[OK] 伪装.doc -> 伪装.docx（DOC->DOCX）"},
        {{"--to", "pdf", "--pdf-layout", "text"}, "[OK] 伪装.doc -> 伪装.pdf（文本渲染）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok_line);
        const QString out = tmp.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        const CliRun run =
            run_cli(QStringList{"convert"} << c.args << "--out" << out << fake, options);
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out_lines.mid(2, 2),
                  QStringList({QStringLiteral("[INFO] 伪装.doc 实为 DOCX 文件，按其实际格式转换"),
                               QString::fromUtf8(c.ok_line)}))
            << run.out_lines.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(calls)) << "LibreOffice was started";
    }
}
#endif

// A language without Tesseract data stops a batch that is sure to need OCR before it starts:
// the message on standard error, exit status 2, nothing written. A PDF that may not need OCR
// is converted: its text layer needs no language.
TEST(CliBatch, MissingOcrLanguageStopsBeforeTheBatch) {
    QTemporaryDir tmp;
    const QString image =
        copy_in(data_path(QStringLiteral("ocr/format.png")), tmp.filePath(QStringLiteral("a.png")));
    const QString pdf = copy_in(data_path(QStringLiteral("pdf/three_pages.pdf")),
                                tmp.filePath(QStringLiteral("a.pdf")));
    const QString out_dir = tmp.filePath(QStringLiteral("out"));
    const std::pair<QStringList, QString> cases[] = {
        {{"ocr", "--lang", "jpn", "--out", out_dir, image}, "jpn"},
        {{"convert", "--to", "txt", "--force-ocr", "--lang", "abc+eng", "--out", out_dir, pdf},
         "abc"},
        {{"convert", "--to", "pdf", "--force-ocr", "--lang", "xyz", "--out", out_dir, pdf}, "xyz"},
    };
    for (const auto& [args, missing] : cases) {
        SCOPED_TRACE(missing.toStdString());
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("缺少 OCR 语言数据：")) &&
                    run.err.contains(missing) &&
                    run.err.contains(QStringLiteral("已安装：中文（简体，chi_sim）、英文（eng）")))
            << run.err.toStdString();
        EXPECT_TRUE(run.out_lines.join(QString()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out_dir));
    }
    const CliRun typed =
        run_cli({"convert", "--to", "txt", "--lang", "xyz", "--out", out_dir, pdf});
    EXPECT_EQ(typed.exit_code, 0) << typed.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out_dir + QStringLiteral("/a.txt")));

    // A name no table knows is said as such, with the usable names: no package is made up.
    const CliRun unknown = run_cli({"ocr", "--lang", "火星文", "--out", out_dir, image});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_TRUE(unknown.err.contains(
        QStringLiteral("不认识的语言：火星文。可用：中文（简体+英文）、中文（简体，chi_sim）")))
        << unknown.err.toStdString();
    EXPECT_FALSE(unknown.err.contains(QStringLiteral("tesseract-ocr-")));
}

#ifndef Q_OS_WIN

// Standard error on a terminal: one status line, redrawn in place, ended by a line break
// after the final status, which standard output (a pipe here) also ends with.
TEST(CliBatch, TerminalGetsOneUpdatingStatusLine) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString terminal = QString::fromLocal8Bit(ptsname(master));

    QTemporaryDir tmp;
    write_file(tmp.filePath(QStringLiteral("a.txt")), "a\n");
    write_file(tmp.filePath(QStringLiteral("b.txt")), "b\n");
    QProcess proc;
    proc.setStandardErrorFile(terminal);
    proc.start(QStringLiteral(LX_CLI_PATH),
               {QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("docx"),
                tmp.filePath(QStringLiteral("a.txt")), tmp.filePath(QStringLiteral("b.txt"))});
    ASSERT_TRUE(proc.waitForFinished(60000));
    EXPECT_EQ(proc.exitCode(), 0);
    QByteArray screen;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) screen.append(buf, n);
    ::close(master);

    const QString err = QString::fromUtf8(screen);
    const QString erase = QStringLiteral("\x1b[K");
    EXPECT_TRUE(err.startsWith(QStringLiteral("\r[  0%] 处理 1/2: a.txt") + erase))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\r[ 50%] 处理 2/2: b.txt") + erase));
    // The terminal turns the one line break into CR LF.
    EXPECT_TRUE(err.endsWith(QStringLiteral("\r[100%] 完成：成功 2，跳过 0，失败 0") + erase +
                             QStringLiteral("\r\n")))
        << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1);
    const QStringList out =
        QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 2);
    EXPECT_EQ(out[out.size() - 2], QStringLiteral("完成：成功 2，跳过 0，失败 0"));
}

// Starts a two-file OCR batch (about a second a page) and waits for its first status line.
// The program's temporary folder is a private one, so its scratch folders can be watched.
struct InterruptedBatch {
    QTemporaryDir tmp;
    QProcess proc;
    QString out_dir;
    QString temp_dir;

    bool start() {
        for (const char* name : {"a.pdf", "b.pdf"}) {
            copy_in(data_path(QStringLiteral("ocr/scan3.pdf")), tmp.filePath(QLatin1String(name)));
        }
        out_dir = tmp.filePath(QStringLiteral("out"));
        temp_dir = tmp.filePath(QStringLiteral("temp"));
        QDir().mkpath(temp_dir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp_dir);
        proc.setProcessEnvironment(env);
        // Left by runs that ended without tidying up: a process id that cannot run, and one
        // that does (this test), whose folder must stay.
        QDir().mkpath(temp_dir + QStringLiteral("/lx_tess_999999999_Ab12Cd"));
        QDir().mkpath(temp_dir + QStringLiteral("/lx_tess_%1_Ab12Cd").arg(getpid()));
        proc.start(QStringLiteral(LX_CLI_PATH),
                   {QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("txt"),
                    QStringLiteral("--force-ocr"), QStringLiteral("--out"), out_dir,
                    tmp.filePath(QStringLiteral("a.pdf")), tmp.filePath(QStringLiteral("b.pdf"))});
        if (!proc.waitForStarted()) return false;
        proc.setReadChannel(QProcess::StandardError);  // waitForReadyRead watches this one
        QByteArray err;
        while (!err.contains(QByteArrayLiteral("处理 1/2"))) {
            if (!proc.waitForReadyRead(30000)) return false;
            err += proc.readAllStandardError();
        }
        return true;
    }
    void signal(int sig) { ::kill(static_cast<pid_t>(proc.processId()), sig); }
    QStringList out_lines() {
        QStringList lines =
            QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QStringList scratch_left() const {
        return QDir(temp_dir).entryList({QStringLiteral("lx_*")}, QDir::Dirs);
    }
};

// Stopped in the middle of a three-page scan: the pages read are kept under a name that says
// the file is unfinished, and the file counts as neither done nor failed.
TEST(CliBatch, InterruptDuringAMultiPageOcrKeepsAnUnfinishedFile) {
    InterruptedBatch batch;
    ASSERT_TRUE(batch.start());
    batch.signal(SIGINT);
    ASSERT_TRUE(batch.proc.waitForFinished(60000));
    EXPECT_EQ(batch.proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.proc.exitCode(), 130);
    const QStringList lines = batch.out_lines();
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    static const QRegularExpression stopped(
        QStringLiteral("^\\[停止\\] a\\.pdf -> a（未完成）\\.txt：已处理 [012]/3 页$"));
    EXPECT_TRUE(stopped.match(lines[2]).hasMatch()) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("完成：成功 0，跳过 0，失败 0，未完成 1（已停止）"));
    EXPECT_TRUE(QFileInfo::exists(batch.out_dir + QStringLiteral("/a（未完成）.txt")));
    EXPECT_FALSE(QFileInfo::exists(batch.out_dir + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(batch.out_dir + QStringLiteral("/b.txt")));
    const QString err = QString::fromUtf8(batch.proc.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("正在停止…"))) << err.toStdString();
    EXPECT_EQ(batch.scratch_left(), QStringList{QStringLiteral("lx_tess_%1_Ab12Cd").arg(getpid())});
}

TEST(CliBatch, SecondInterruptEndsAtOnce) {
    InterruptedBatch batch;
    ASSERT_TRUE(batch.start());
    batch.signal(SIGTERM);
    batch.signal(SIGINT);
    ASSERT_TRUE(batch.proc.waitForFinished(60000));
    EXPECT_EQ(batch.proc.exitCode(), 130);
    // Gone before the first file was done: no result line and no final status, and none of
    // its scratch folders left behind.
    EXPECT_EQ(batch.out_lines().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(batch.out_dir + QStringLiteral("/a.txt")));
    EXPECT_EQ(batch.scratch_left(), QStringList{QStringLiteral("lx_tess_%1_Ab12Cd").arg(getpid())});
}

#endif

}  // namespace
}  // namespace lx::test
