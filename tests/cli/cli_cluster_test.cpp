// Batches shared between machines: shards of the file list, lists of paths, a batch killed and
// run again with --skip-done, the per-file report and the summary of the reports.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "cli/path_list.h"
#include "cli/report_summary.h"
#include "cli/shard.h"
#include "cli_runner.h"
#include "support/test_support.h"

#ifndef Q_OS_WIN
#include <signal.h>
#endif

namespace lx::test {
namespace {

using cli::select_shard;

QString copy_in(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    return to;
}

// Every file below root (hidden ones too) by its relative path, with its bytes.
QMap<QString, QByteArray> tree_of(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), read_file(path));
    }
    return files;
}

QList<QJsonObject> report_lines(const QString& path) {
    QList<QJsonObject> lines;
    const QByteArray bytes = read_file(path);
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n'));
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        lines << doc.object();
    }
    return lines;
}

// The union of the N parts is the whole list, the parts are disjoint, and a file's part does
// not depend on the order of the list; sources that would take one output name share a part.
TEST(CliShard, PartsCoverTheListOnceWhateverItsOrder) {
    QStringList items;
    QHash<QString, QString> subfolders;
    for (int i = 0; i < 60; ++i) {
        const QString month = i % 3 ? QStringLiteral("一月") : QStringLiteral("二月/下旬");
        const QString item = QStringLiteral("/data/年报/%1/报告%2.pdf").arg(month).arg(i);
        items << item;
        subfolders.insert(item, month);
    }
    items << QStringLiteral("/elsewhere/报告1.docx") << QStringLiteral("/elsewhere/notes.txt");
    QStringList reversed = items;
    std::reverse(reversed.begin(), reversed.end());
    for (const bool keep_folders : {false, true}) {
        for (const int n : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(QStringLiteral("keep %1, N %2").arg(keep_folders).arg(n).toStdString());
            QSet<QString> seen;
            for (int k = 0; k < n; ++k) {
                const QStringList part = select_shard(items, subfolders, keep_folders, {k, n});
                EXPECT_FALSE(part.isEmpty());
                QStringList in_order = part;
                std::sort(in_order.begin(), in_order.end(),
                          [&](const QString& a, const QString& b) {
                              return items.indexOf(a) < items.indexOf(b);
                          });
                EXPECT_EQ(part, in_order);  // the list's order kept
                QStringList other = select_shard(reversed, subfolders, keep_folders, {k, n});
                std::reverse(other.begin(), other.end());
                EXPECT_EQ(part, other);
                for (const QString& item : part) {
                    EXPECT_FALSE(seen.contains(item)) << item.toStdString();
                    seen.insert(item);
                }
            }
            EXPECT_EQ(seen.size(), items.size());
        }
    }
    // 一月/报告1.pdf and 报告1.docx both become 报告1.txt without --keep-folders.
    const auto part_of = [&](const QString& item, bool keep) {
        return cli::shard_of_key(cli::shard_key(item, subfolders, keep), 7);
    };
    EXPECT_EQ(part_of(QStringLiteral("/data/年报/一月/报告1.pdf"), false),
              part_of(QStringLiteral("/elsewhere/报告1.docx"), false));
    // The same on every machine: the hash of the key's UTF-8 bytes, pinned.
    EXPECT_EQ(cli::shard_key(QStringLiteral("/data/年报/一月/报告1.pdf"), subfolders, true),
              QStringLiteral("一月/报告1"));
    EXPECT_EQ(cli::shard_of_key(QStringLiteral("一月/报告1"), 1000), 302);
}

// Three shards of a folder tree, each its own run into one output folder, write the tree one
// unsharded run writes (numbered names included), and their reports add up to its counts.
TEST(CliShard, ShardsWriteWhatOneRunWrites) {
    QTemporaryDir tmp;
    const QString in = tmp.filePath(QStringLiteral("in"));
    const QString docx = data_path(QStringLiteral("docx/paragraphs.docx"));
    for (int i = 0; i < 9; ++i) {
        copy_in(docx, QStringLiteral("%1/%2/第%3号.docx").arg(in).arg(i % 2 ? "甲" : "乙").arg(i));
    }
    // One output name for two sources (dup.txt, dup(1).txt) and a source that keeps its format.
    copy_in(docx, in + QStringLiteral("/甲/dup.docx"));
    copy_in(data_path(QStringLiteral("pdf/three_pages.pdf")), in + QStringLiteral("/甲/dup.pdf"));
    copy_in(data_path(QStringLiteral("pdf/three_pages.pdf")), in + QStringLiteral("/乙/dup.pdf"));
    write_file(in + QStringLiteral("/readme.txt"), "x\n");
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-folders" : "one folder");
        QStringList args = {QStringLiteral("convert"), QStringLiteral("--to=txt")};
        if (keep) args << QStringLiteral("--keep-folders");
        const QString tag = keep ? QStringLiteral("keep") : QStringLiteral("flat");
        const QString whole = tmp.filePath(tag + QStringLiteral("-whole"));
        const CliRun one = run_cli(args + QStringList{QStringLiteral("--out"), whole, in});
        ASSERT_EQ(one.exit_code, 0) << one.err.toStdString();
        const QString shared = tmp.filePath(tag + QStringLiteral("-shards"));
        QStringList reports;
        for (int k = 0; k < 3; ++k) {
            reports << tmp.filePath(QStringLiteral("%1-%2.jsonl").arg(tag).arg(k));
            const CliRun part =
                run_cli(args + QStringList{QStringLiteral("--shard"), QStringLiteral("%1/3").arg(k),
                                           QStringLiteral("--out"), shared,
                                           QStringLiteral("--report"), reports.last(), in});
            ASSERT_EQ(part.exit_code, 0) << part.err.toStdString();
        }
        const QMap<QString, QByteArray> expected = tree_of(whole);
        EXPECT_TRUE(expected.contains(keep ? QStringLiteral("甲/dup(1).txt")
                                           : QStringLiteral("dup(2).txt")));
        EXPECT_EQ(tree_of(shared), expected);
        const CliRun summary = run_cli(QStringList{QStringLiteral("summary")} + reports);
        EXPECT_EQ(summary.exit_code, 0);
        EXPECT_EQ(summary.out_lines, QStringList{one.out_lines.last()});
    }
}

// Without --out every shard writes into the folder one run would take, beside the whole list,
// even a shard whose files all lie in one subfolder.
TEST(CliShard, EveryShardTakesTheDefaultFolderOfTheWholeList) {
    QTemporaryDir tmp;
    const QString in = tmp.filePath(QStringLiteral("in"));
    for (int i = 0; i < 6; ++i) {
        write_file(QStringLiteral("%1/%2/n%3.txt").arg(in).arg(i % 2 ? "甲" : "乙").arg(i), "x\n");
    }
    const QString header =
        QStringLiteral("开始转换：目标格式 = docx  输出目录 = %1/转换输出_DOCX").arg(in);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const CliRun run = run_cli({QStringLiteral("convert"), QStringLiteral("--to=docx"),
                                    QStringLiteral("--shard=%1/12").arg(k), in});
        ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
        if (run.out_lines.size() > 1) {
            EXPECT_EQ(run.out_lines[1], header);
        }
    }
    const QStringList outputs = QDir(in + QStringLiteral("/转换输出_DOCX")).entryList(QDir::Files);
    EXPECT_EQ(outputs.size(), 6) << outputs.join(' ').toStdString();
}

TEST(CliPathList, LinesOrNulSeparated) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool null_separated;
        QStringList paths;
    };
    const Case cases[] = {
        {"lines",
         "a.pdf\nsub dir/b.docx\r\n\n报告.txt",
         false,
         {"a.pdf", "sub dir/b.docx", QStringLiteral("报告.txt")}},
        {"NUL, a newline inside a name",
         QByteArray("a\nb.pdf\0c.txt\0", 14),
         true,
         {"a\nb.pdf", "c.txt"}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::parse_path_list(c.bytes, c.null_separated), c.paths);
    }
}

#ifndef Q_OS_WIN

// A name with a newline comes through a NUL-separated list from standard input, beside the
// paths on the command line.
TEST(CliPathList, FilesFromStandardInput) {
    QTemporaryDir tmp;
    const QString odd = copy_in(data_path(QStringLiteral("docx/paragraphs.docx")),
                                tmp.filePath(QStringLiteral("第一\n行.docx")));
    const QString plain = copy_in(data_path(QStringLiteral("docx/paragraphs.docx")),
                                  tmp.filePath(QStringLiteral("plain.docx")));
    const QString list = tmp.filePath(QStringLiteral("list"));
    write_file(list, QFile::encodeName(odd) + '\0');
    QProcess cli;
    cli.setStandardInputFile(list);
    cli.start(QStringLiteral(LX_CLI_PATH),
              {QStringLiteral("convert"), QStringLiteral("--to=txt"), QStringLiteral("--out"),
               tmp.filePath(QStringLiteral("out")), QStringLiteral("--files-from=-"),
               QStringLiteral("--null"), plain});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("plain.txt"), QStringLiteral("第一\n行.txt")}));
}

// Killed outright in the middle of a scan, then run again with --skip-done: every file is
// converted exactly once, the temporary file a kill during a write leaves is removed, and the
// report holds one valid line per file, the first run's written before the kill.
TEST(CliResume, KilledBatchRunAgainConvertsEachFileOnce) {
    QTemporaryDir tmp;
    const QString docx = data_path(QStringLiteral("docx/paragraphs.docx"));
    const QStringList inputs = {copy_in(docx, tmp.filePath(QStringLiteral("in/a.docx"))),
                                copy_in(data_path(QStringLiteral("ocr/scan5.pdf")),
                                        tmp.filePath(QStringLiteral("in/b.pdf"))),
                                copy_in(docx, tmp.filePath(QStringLiteral("in/c.docx")))};
    const QString out = tmp.filePath(QStringLiteral("out"));
    const QString report = tmp.filePath(QStringLiteral("report.jsonl"));
    const QStringList args = {QStringLiteral("convert"),
                              QStringLiteral("--to=txt"),
                              QStringLiteral("--lang=eng"),
                              QStringLiteral("--jobs=1"),
                              QStringLiteral("--skip-done"),
                              QStringLiteral("--report"),
                              report,
                              QStringLiteral("--out"),
                              out,
                              tmp.filePath(QStringLiteral("in"))};
    QProcess first;
    first.start(QStringLiteral(LX_CLI_PATH), args);
    ASSERT_TRUE(first.waitForStarted());
    first.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("OCR 第 2/5 页")) {
        ASSERT_TRUE(first.waitForReadyRead(60000)) << err.toStdString();
        err += first.readAllStandardError();
    }
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    const QList<QJsonObject> before = report_lines(report);
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].value("outcome").toString(), QStringLiteral("done"));

    // What a kill during the move into place leaves: a temporary file no run holds.
    const QString left = out + QStringLiteral("/.lx-k1ll3d.tmp");
    write_file(left, "half");
    QFile stale(left);
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addSecs(-5),
                                  QFileDevice::FileModificationTime));
    stale.close();

    const CliRun again = run_cli(args);
    EXPECT_EQ(again.exit_code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out_lines.contains(QStringLiteral("[跳过] a.docx 已有输出 a.txt")));
    EXPECT_TRUE(again.out_lines.contains(QStringLiteral("[OK] b.pdf -> b.txt")));
    EXPECT_TRUE(again.out_lines.contains(QStringLiteral("[OK] c.docx -> c.txt")));
    EXPECT_EQ(again.out_lines.last(), QStringLiteral("完成：成功 2，跳过 1，失败 0"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(read_file(out + QStringLiteral("/b.txt")).contains("PAGE FIVE"));

    // One line per file and run, each valid JSON with every field.
    const QList<QJsonObject> lines = report_lines(report);
    ASSERT_EQ(lines.size(), 4);
    const QStringList outcomes = {QStringLiteral("done"), QStringLiteral("skipped"),
                                  QStringLiteral("done"), QStringLiteral("done")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        for (const char* key :
             {"source", "output", "outcome", "pages", "ocr_engine", "seconds", "message"}) {
            EXPECT_TRUE(lines[i].contains(QLatin1String(key))) << key;
        }
        EXPECT_EQ(lines[i].value("outcome").toString(), outcomes[i]);
        EXPECT_TRUE(QFileInfo(lines[i].value("output").toString()).isAbsolute());
    }
    EXPECT_EQ(lines[1].value("source").toString(), inputs[0]);
    EXPECT_EQ(lines[2].value("source").toString(), inputs[1]);
    EXPECT_EQ(lines[2].value("pages").toInt(), 5);
    EXPECT_EQ(lines[2].value("ocr_engine").toString(), QStringLiteral("tesseract"));
    EXPECT_GT(lines[2].value("seconds").toDouble(), 0.0);
    const CliRun summary = run_cli({QStringLiteral("summary"), report});
    EXPECT_EQ(summary.out_lines, QStringList{QStringLiteral("完成：成功 3，跳过 0，失败 0")});
}

// Killed again and again at moments spread over a batch of small Word files (so that many kills
// land while an output is written or moved), each time run again with --skip-done: in the end
// the folder holds what one uninterrupted run writes, once the last run has swept the
// temporary files the kills left.
TEST(CliResume, KilledAtManyMomentsEndsAsOneRun) {
    QTemporaryDir tmp;
    const char* const docs[] = {"paragraphs", "rich", "tables", "numbering", "words", "notes"};
    for (int i = 0; i < 400; ++i) {
        copy_in(data_path(QStringLiteral("docx/%1.docx").arg(docs[i % 6])),
                tmp.filePath(QStringLiteral("in/%1/文件%2.docx").arg(i % 3).arg(i)));
    }
    const auto args = [&](const QString& out) {
        return QStringList{QStringLiteral("convert"),         QStringLiteral("--to=txt"),
                           QStringLiteral("--keep-folders"),  QStringLiteral("--skip-done"),
                           QStringLiteral("--out"),           out,
                           tmp.filePath(QStringLiteral("in"))};
    };
    ASSERT_EQ(run_cli(args(tmp.filePath(QStringLiteral("whole")))).exit_code, 0);
    const QString out = tmp.filePath(QStringLiteral("out"));
    int kills = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        QProcess cli;
        cli.start(QStringLiteral(LX_CLI_PATH), args(out));
        ASSERT_TRUE(cli.waitForStarted());
        // 10 to 59 ms, spread: the start-up, the expansion, the files.
        if (!cli.waitForFinished(10 + (attempt * 13) % 50)) {
            ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
            ASSERT_TRUE(cli.waitForFinished(10000));
            ++kills;
            continue;
        }
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        break;
    }
    EXPECT_GT(kills, 0);
    RecordProperty("kills", kills);
    // A temporary file a kill left a moment ago belongs to no run; the next start after its
    // grace removes it.
    QThread::msleep(2100);
    ASSERT_EQ(run_cli(args(out)).exit_code, 0);
    const QMap<QString, QByteArray> got = tree_of(out);
    const QMap<QString, QByteArray> whole = tree_of(tmp.filePath(QStringLiteral("whole")));
    EXPECT_EQ(got.keys(), whole.keys());
    EXPECT_TRUE(got == whole);
}

#endif

// Reports merged: each source once, by its last line, a skip for an output already there
// keeping the earlier outcome; a line a kill cut short is passed over, a foreign one named.
TEST(CliSummary, MergesTheReportsOfAllShards) {
    QTemporaryDir tmp;
    const auto line = [](const char* source, const char* outcome, const char* output = "") {
        return QStringLiteral("{\"source\":\"%1\",\"outcome\":\"%2\",\"output\":\"%3\"}\n")
            .arg(QLatin1String(source), QLatin1String(outcome), QLatin1String(output))
            .toUtf8();
    };
    const QString a = tmp.filePath(QStringLiteral("a.jsonl"));
    const QString b = tmp.filePath(QStringLiteral("b.jsonl"));
    write_file(a, line("/x/1.pdf", "done", "/o/1.txt") + line("/x/2.pdf", "cut") +
                      line("/x/3.txt", "skipped") + line("/x/1.pdf", "skipped", "/o/1.txt") +
                      line("/x/2.pdf", "done", "/o/2.txt") + "{\"source\":\"/x/9.pdf\",\"outc");
    write_file(b, line("/x/4.pdf", "failed") + "not json\n" + line("/x/5.pdf", "cut"));
    const cli::ReportCounts counts = cli::merge_reports({a, b});
    EXPECT_EQ(counts.done, 2);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.cut, 1);
    EXPECT_EQ(counts.warnings,
              QStringList{QDir::toNativeSeparators(b) + QStringLiteral(":2: 不是报告行")});
    EXPECT_EQ(cli::counts_line(counts), QStringLiteral("完成：成功 2，跳过 1，失败 1，未完成 1"));

    const CliRun failed = run_cli({QStringLiteral("summary"), a, b});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.out_lines, QStringList{cli::counts_line(counts)});
    const CliRun fine = run_cli({QStringLiteral("summary"), a});
    EXPECT_EQ(fine.exit_code, 0);
    EXPECT_EQ(fine.out_lines, QStringList{QStringLiteral("完成：成功 2，跳过 1，失败 0")});
    const CliRun missing = run_cli({QStringLiteral("summary"), tmp.filePath("none.jsonl")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("无法读取报告文件")))
        << missing.err.toStdString();
}

}  // namespace
}  // namespace lx::test
