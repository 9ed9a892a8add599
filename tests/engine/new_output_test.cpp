/*
 * Checks that save_new_output and create_new_folder number their way past taken names and leave
 * what was there alone. save_new_output gets a folder, a base name, a suffix and a writer; it
 * calls the writer with a path to fill and returns the path the result ended up at. The tests
 * compare folder listings and file contents after plain saves, racing threads, a failing writer
 * and a name of maximum length.
 */
#include "engine/new_output.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::read_file;
using lx::test::write_file;

namespace {

void write_bytes(const QString& path, const QByteArray& bytes) {
    write_file(path, bytes);
}

// Hidden and System are needed to see dot files and dangling links, which a plain listing leaves
// out; a leftover could go unnoticed without them. Sorting makes two listings comparable.
QStringList entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace

TEST(NewOutput, TakesTheFirstFreeNameAndNeverReplacesAnything) {
    struct Case {
        const char* name;
        std::function<void(const QDir&)> before;
        const char* expected;
    };
    // The dangling link is the subtle row: QFile::exists() says false for it, so a test for
    // existence alone would take the name as free. With both the plain name and (1) taken, the
    // count goes on to (2).
    const Case cases[] = {
        {"free name", [](const QDir&) {}, "报告.txt"},
        {"file of that name", [](const QDir& d) { write_bytes(d.filePath("报告.txt"), "old"); },
         "报告(1).txt"},
        {"folder of that name", [](const QDir& d) { d.mkdir("报告.txt"); }, "报告(1).txt"},
        {"dangling link of that name",
         [](const QDir& d) { QFile::link(d.filePath("gone"), d.filePath("报告.txt")); },
         "报告(1).txt"},
        {"plain and first numbers taken",
         [](const QDir& d) {
             write_bytes(d.filePath("报告.txt"), "old");
             write_bytes(d.filePath("报告(1).txt"), "old");
         },
         "报告(2).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so names taken in one row don't shift the numbers in the
        // next.
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        c.before(dir);
        const QStringList before = entries(tmp.path());
        const QString out = save_new_output(tmp.path(), QStringLiteral("报告"), "txt",
                                            [](const QString& t) { write_bytes(t, "new"); });
        EXPECT_EQ(out, QDir::toNativeSeparators(dir.filePath(c.expected)));
        EXPECT_EQ(read_file(out), "new");
        for (const QString& name : before) {
            const QFileInfo info(dir.filePath(name));
            // Folders and links have no "old" content to compare; the listing below covers them.
            if (info.isFile() && !info.isSymLink()) {
                EXPECT_EQ(read_file(info.filePath()), "old");
            }
        }
        // The listing may grow by exactly the expected name, so a lost entry or an extra one
        // fails.
        QStringList after = before;
        after << c.expected;
        after.sort();
        EXPECT_EQ(entries(tmp.path()), after);  // no temporary file is left
    }
}

TEST(NewOutput, RunsRacingForOneNameEachGetTheirOwnFile) {
    // Writers that all want "report.txt" at once: every result survives under its own name.
    QTemporaryDir tmp;
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread appends to its own list and no lock is
    // needed.
    std::vector<QStringList> names(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Unique for each write, as i stays below 1000: thread 3 at i = 7 writes 3007.
                const QByteArray content = QByteArray::number(t * 1000 + i);
                names[t] << save_new_output(tmp.path(), "report", "txt",
                                            [&](const QString& p) { write_bytes(p, content); });
            }
        });
    }
    // The lists are read only after the threads have ended.
    for (std::thread& t : threads) t.join();
    QSet<QString> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            distinct.insert(names[t][i]);
            // A file overwritten by another thread would hold that thread's number here.
            EXPECT_EQ(read_file(names[t][i]), QByteArray::number(t * 1000 + i));
        }
    }
    // 8 threads with 25 files each give 200 distinct names, and the folder must hold those 200
    // entries and nothing more.
    EXPECT_EQ(distinct.size(), kThreads * kEach);
    EXPECT_EQ(entries(tmp.path()).size(), kThreads * kEach);
}

TEST(NewOutput, FailedWriteLeavesNothingAndNamesTheOutput) {
    QTemporaryDir tmp;
    const QString message = test::error_of([&] {
        save_new_output(tmp.path(), QStringLiteral("报告"), "docx", [](const QString& t) {
            // The writer complains about the path it was given, yet the message expected below
            // names 报告.docx. The user must see the output's name, not that of a working file.
            throw Error(QStringLiteral("写入文件失败：%1（No space left on device）")
                            .arg(QDir::toNativeSeparators(t)));
        });
    });
    EXPECT_EQ(message, QStringLiteral("写入文件失败：%1（No space left on device）")
                           .arg(QDir::toNativeSeparators(QDir(tmp.path()).filePath("报告.docx"))));
    EXPECT_TRUE(entries(tmp.path()).isEmpty());
}

TEST(NewOutput, LongNamesKeepTheirLengthWhileWritten) {
    // A name at the file system's limit (255 bytes) has no room for a ".tmp" after it.
    QTemporaryDir tmp;
    // 251 letters plus the four bytes of ".txt" make exactly 255.
    const QString base(255 - 4, QLatin1Char('n'));
    const QString out =
        save_new_output(tmp.path(), base, "txt", [](const QString& t) { write_bytes(t, "x"); });
    EXPECT_EQ(QFileInfo(out).fileName(), base + ".txt");
}

TEST(NewOutput, FoldersAreNumberedWhenTheNameIsTaken) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    write_bytes(dir.filePath("a_images/image_1.png"), "someone else's");
    const QString folder = create_new_folder(tmp.path(), "a_images");
    EXPECT_EQ(folder, QDir::toNativeSeparators(dir.filePath("a_images(1)")));
    // The folder made a moment ago is empty but still counts as taken, so the number moves on to
    // (2).
    EXPECT_EQ(create_new_folder(tmp.path(), "a_images"),
              QDir::toNativeSeparators(dir.filePath("a_images(2)")));
    EXPECT_EQ(read_file(dir.filePath("a_images/image_1.png")), "someone else's");
}
