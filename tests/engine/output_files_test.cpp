#include "engine/output_files.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/exclusive_file.h"
#include "common/file_names.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::read_file;
using lx::test::write_file;

namespace {

void write_bytes(const QString& path, const QByteArray& bytes) {
    write_file(path, bytes);
}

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
            if (info.isFile() && !info.isSymLink()) {
                EXPECT_EQ(read_file(info.filePath()), "old");
            }
        }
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
    std::vector<QStringList> names(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const QByteArray content = QByteArray::number(t * 1000 + i);
                names[t] << save_new_output(tmp.path(), "report", "txt",
                                            [&](const QString& p) { write_bytes(p, content); });
            }
        });
    }
    for (std::thread& t : threads) t.join();
    QSet<QString> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            distinct.insert(names[t][i]);
            EXPECT_EQ(read_file(names[t][i]), QByteArray::number(t * 1000 + i));
        }
    }
    EXPECT_EQ(distinct.size(), kThreads * kEach);
    EXPECT_EQ(entries(tmp.path()).size(), kThreads * kEach);
}

TEST(NewOutput, FailedWriteLeavesNothingAndNamesTheOutput) {
    QTemporaryDir tmp;
    const QString message = test::error_of([&] {
        save_new_output(tmp.path(), QStringLiteral("报告"), "docx", [](const QString& t) {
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
    EXPECT_EQ(create_new_folder(tmp.path(), "a_images"),
              QDir::toNativeSeparators(dir.filePath("a_images(2)")));
    EXPECT_EQ(read_file(dir.filePath("a_images/image_1.png")), "someone else's");
}

// The names the batch's writes take: the plain name first, then numbered ones.
TEST(OutputNames, NewOutputsTakePlainThenNumberedNames) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // Each call saves a file, which takes the name from then on.
    auto expect = [&](const QString& base, const QString& ext, const QString& name) {
        const QString saved =
            save_new_output(tmp.path(), base, ext, [](const QString& t) { write_bytes(t, "new"); });
        EXPECT_EQ(saved, QDir::toNativeSeparators(dir.filePath(name)));
        QFile::remove(saved);
    };
    expect(QStringLiteral("报告"), "txt", QStringLiteral("报告.txt"));
    write_file(dir.filePath(QStringLiteral("报告.txt")), "");
    expect(QStringLiteral("报告"), "txt", QStringLiteral("报告(1).txt"));
    write_file(dir.filePath(QStringLiteral("报告(1).txt")), "");
    expect(QStringLiteral("报告"), "txt", QStringLiteral("报告(2).txt"));
    // A folder of that name is taken too; the plain name always comes first.
    dir.mkdir("a.txt");
    expect("a", "txt", "a(1).txt");
    write_file(dir.filePath("b(1).docx"), "");
    expect("b", "docx", "b.docx");
    // Percent signs in a name are text, not placeholders.
    for (const char* name : {"a%1b", "a%2b", "100%3"}) {
        write_file(dir.filePath(QString(name) + ".txt"), "");
        expect(name, "txt", QString(name) + "(1).txt");
    }
}

TEST(OutputNames, NamesAndExtensions) {
    struct Case {
        const char* path;
        const char* name;
        const char* base;
        const char* ext;
    };
    const Case cases[] = {
        {"/d/a.pdf", "a.pdf", "a", ".pdf"},
        {"/d/Report.DOCX", "Report.DOCX", "Report", ".docx"},
        {"/d/photo.page1.png", "photo.page1.png", "photo.page1", ".png"},
        {"/d/.pdf", ".pdf", ".pdf", ""},
        {"/d/..pdf", "..pdf", "..pdf", ""},
        {"/d/noext", "noext", "noext", ""},
        {"/d/trailing.", "trailing.", "trailing", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString name = file_name_of(QString::fromUtf8(c.path));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(base_name_of(name), QString::fromUtf8(c.base));
        EXPECT_EQ(extension_of(name), QString::fromUtf8(c.ext));
    }
}

// A legal 255-byte source name can still be converted and numbered: the base is shortened at a
// character boundary so that the number and the extension fit the limit of one name.
TEST(OutputNames, LongBasesAreShortenedToFitOneName) {
    QTemporaryDir tmp;
    const QString base = QString(84, QChar(0x62A5)) + QStringLiteral("x");  // 253 bytes of UTF-8
    for (qint64 n : {0, 1, 12}) {
        SCOPED_TRACE(n);
        const QString name = output_file_name(base, QStringLiteral("docx"), n);
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_TRUE(
            name.endsWith(n == 0 ? QStringLiteral(".docx") : QStringLiteral("(%1).docx").arg(n)));
        EXPECT_TRUE(base.startsWith(name.left(name.lastIndexOf(n == 0 ? '.' : '('))));
    }
    const auto write = [](const QString& t) { lx::test::write_file(t, "x"); };
    const QString first = save_new_output(tmp.path(), base, "docx", write);
    const QString second = save_new_output(tmp.path(), base, "docx", write);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.endsWith(QStringLiteral("(1).docx"))) << second.toStdString();
}

// A start removes the temporary files of ours that a killed run left in the output folder,
// once they are an hour old where no lock tells (a younger one may belong to a run still
// writing), or a moment after they were made when no run holds them any more.
TEST(NewOutput, StaleTemporaryFilesAreRemoved) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    write_file(dir.filePath(".lx-abc123.tmp"), "old");
    write_file(dir.filePath(".lx-def456.tmp"), "young");
    write_file(dir.filePath("报告.txt"), "kept");
    QFile old(dir.filePath(".lx-abc123.tmp"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                                QFileDevice::FileModificationTime));
    old.close();
    remove_stale_output_temps(tmp.path());
    EXPECT_EQ(entries(tmp.path()), QStringList({".lx-def456.tmp", "报告.txt"}));
}

// A temporary file that no run holds any more (the run was killed) is removed a moment after
// it was made, whatever its age; one a run still holds is kept, even an old one.
TEST(NewOutput, TemporaryFilesOfKilledRunsAreRemovedAtOnce) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString held = create_temp_file_in(tmp.path(), dir.filePath("a.txt"));
    write_file(dir.filePath(".lx-kil123.tmp"), "left by a killed run");
    for (const QString& name : {QFileInfo(held).fileName(), QStringLiteral(".lx-kil123.tmp")}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                                     QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(temp_file_in_use(held), std::optional<bool>(true));
    remove_stale_output_temps(tmp.path());
    EXPECT_EQ(entries(tmp.path()), QStringList({QFileInfo(held).fileName()}));
    forget_temp_file(held);
    EXPECT_EQ(temp_file_in_use(held), std::optional<bool>(false));
}
