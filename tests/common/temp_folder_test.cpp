#include "common/temp_folder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
