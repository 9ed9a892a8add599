#include "common/temp_folder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "common/errors.h"
#include "common/exclusive_file.h"
#include "common/scratch_dir.h"
#include "support/test_support.h"

#ifndef Q_OS_WIN
TEST(TempFolder, AMissingTmpdirFallsBackToTheSystemFolder) {
    const QByteArray saved = qgetenv("TMPDIR");
    QTemporaryDir real;
    qputenv("TMPDIR", real.path().toUtf8());
    EXPECT_EQ(lx::system_temp_folder(), real.path());
    qputenv("TMPDIR", "/nonexistent/tmp");
    EXPECT_EQ(lx::system_temp_folder(), "/tmp");
    const lx::ScratchDir scratch;  // not in the working folder, not at the root
    EXPECT_TRUE(scratch.path().startsWith("/tmp/lx_"));
    qputenv("TMPDIR", saved);
}
#endif

// What a killed run left (LibreOffice's profile and the user's document copies included) goes at
// the next start; what a running process owns, and what is not ours, stays.
TEST(TempFolder, AStartRemovesTheScratchFoldersOfDeadRuns) {
    lx::test::PrivateTempFolder tmp;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const struct {
        QString name;
        bool removed;
    } cases[] = {
        {"lx_tess_999999999_Ab12Cd", true},
        {"lx_office_999999999_Ab12Cd", true},  // the batch's LibreOffice profile
        {"lx_docx_999999999_Ab12Cd", true},    // a DOCX made from a user's DOC
        {"lx_999999999_Ab12Cd", true},
        {"lx_office_" + self + "_Ab12Cd", false},
        {"doc_to_docx_Ab12Cd", false},
        {"lx_office_notapid_Ab12Cd", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QDir().mkpath(tmp.path() + "/" + c.name + "/profile/user"));
    }
    lx::remove_stale_scratch_dirs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(tmp.path() + "/" + c.name), !c.removed);
    }
}

// The last clean-up before an immediate exit: this process's folders go, and a worker still
// running cannot make a new one afterwards. (It ends scratch folders for the rest of this test
// process, which ctest runs for this test alone.)
TEST(TempFolder, NoScratchFolderIsMadeAfterTheLastCleanUp) {
    QTemporaryDir tmp;
    QTemporaryDir out;  // an output folder, outside the redirected temporary folder
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    auto before = std::make_unique<lx::ScratchDir>(QStringLiteral("lx_tess"));
    const QString path = before->path();
    // An output being written when the program leaves at once goes with the scratch folders.
    const QString writing = lx::create_temp_file_in(out.path(), out.filePath("a.docx"));
    lx::remove_own_scratch_dirs();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(writing));
    EXPECT_THROW(lx::ScratchDir(QStringLiteral("lx_tess")), lx::Error);
    EXPECT_THROW(lx::create_temp_file_in(out.path(), out.filePath("b.docx")), lx::Error);
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    before.reset();
    qputenv("TMPDIR", saved);
}
