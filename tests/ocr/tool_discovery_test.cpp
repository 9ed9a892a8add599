#include "ocr/tool_discovery.h"
#include "ocr/tool_discovery_detail.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_support.h"

using namespace lx;
using lx::test::write_file;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvGuard {
public:
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

private:
    void remember(const char* name) {
        std::optional<QByteArray> old;
        if (qEnvironmentVariableIsSet(name)) old = qgetenv(name);
        saved_.emplace_back(QByteArray(name), old);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

class ToolDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        program = root.filePath("program");
        cwd = root.filePath("cwd");
        tmp = root.filePath("tmp");
        QDir().mkpath(program);
        QDir().mkpath(cwd);
        QDir().mkpath(tmp);
        old_cwd = QDir::currentPath();
        QDir::setCurrent(cwd);
        set_program_dir(program);
        env.unset("TESSERACT_CMD");
        env.unset("TESSDATA_PREFIX");
        env.unset("POPLER_BIN");
        env.set("PATH", root.filePath("empty-path").toUtf8());
        env.set("TMPDIR", tmp.toUtf8());
    }
    void TearDown() override {
        QDir::setCurrent(old_cwd);
        set_program_dir(QString());
    }
    static void touch(const QString& path) { write_file(path, "x"); }
    // Removes what a folder holds but keeps the folder (it may be the working folder).
    static void empty(const QString& dir) {
        for (const QFileInfo& e :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (e.isDir())
                QDir(e.filePath()).removeRecursively();
            else
                QFile::remove(e.filePath());
        }
    }
    static void make_executable(const QString& path) {
        write_file(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir root;
    QString program, cwd, tmp, old_cwd;
    EnvGuard env;
};

}  // namespace

TEST_F(ToolDiscovery, CandidateBaseDirsArePlainFolderThenWorkingFolderWithoutRepeats) {
    EXPECT_EQ(detail::candidate_base_dirs(), QStringList({program, QDir::currentPath()}));
    set_program_dir(QDir::currentPath());
    EXPECT_EQ(detail::candidate_base_dirs(), QStringList({QDir::currentPath()}));
}

TEST_F(ToolDiscovery, TesseractCandidatesInOrder) {
    struct Case {
        const char* name;
        QStringList files;  // relative to root
        QString env_cmd;    // relative to root; empty: unset
        QString expected;   // relative to root; empty: absent
    };
    const Case cases[] = {
        {"env names a folder: taken unchanged", {"given/x"}, "given", "given"},
        {"env names a missing path: ignored",
         {"program/Tesseract-OCR/tesseract"},
         "missing",
         "program/Tesseract-OCR/tesseract"},
        {"bin subfolder beats the bare executable",
         {"program/Tesseract-OCR/bin/tesseract", "program/tesseract.exe"},
         "",
         "program/Tesseract-OCR/bin/tesseract"},
        {".exe name before the plain one",
         {"program/Tesseract-OCR/tesseract.exe", "program/Tesseract-OCR/tesseract"},
         "",
         "program/Tesseract-OCR/tesseract.exe"},
        {"program folder beats the working folder",
         {"cwd/Tesseract-OCR/tesseract", "program/tesseract"},
         "",
         "program/tesseract"},
        {"working folder as the last base", {"cwd/tesseract"}, "", "cwd/tesseract"},
        {"nothing anywhere", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        empty(program);
        empty(cwd);
        for (const QString& f : c.files) touch(root.filePath(f));
        if (c.env_cmd.isEmpty())
            env.unset("TESSERACT_CMD");
        else
            env.set("TESSERACT_CMD", root.filePath(c.env_cmd).toUtf8());
        const auto found = detect_tesseract_cmd();
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, root.filePath(c.expected));
        }
    }
}

TEST_F(ToolDiscovery, TesseractFromTheSearchPathAsTheLastResort) {
    const QString bin = root.filePath("bin");
    make_executable(bin + "/tesseract");
    env.set("PATH", bin.toUtf8());
    EXPECT_EQ(detect_tesseract_cmd(), std::optional<QString>(bin + "/tesseract"));
}

TEST_F(ToolDiscovery, TessdataCandidates) {
    const QString exe = root.filePath("tools/Tesseract-OCR/bin/tesseract");
    make_executable(exe);
    struct Case {
        const char* name;
        QStringList files;
        QString prefix;    // TESSDATA_PREFIX relative to root; empty: unset
        QString expected;  // relative to root; empty: absent
    };
    const Case cases[] = {
        {"folder beside the executable",
         {"tools/Tesseract-OCR/bin/tessdata/eng.traineddata"},
         "",
         "tools/Tesseract-OCR/bin/tessdata"},
        {"beside without language data: the parent's folder wins",
         {"tools/Tesseract-OCR/bin/tessdata/readme.txt",
          "tools/Tesseract-OCR/tessdata/chi_sim.traineddata"},
         "",
         "tools/Tesseract-OCR/tessdata"},
        {"upper-case suffix counts",
         {"tools/Tesseract-OCR/tessdata/ENG.TRAINEDDATA"},
         "",
         "tools/Tesseract-OCR/tessdata"},
        {"TESSDATA_PREFIX first when it holds language data",
         {"mine/eng.traineddata", "tools/Tesseract-OCR/tessdata/eng.traineddata"},
         "mine",
         "mine"},
        {"TESSDATA_PREFIX without language data is passed over",
         {"mine/notes.txt", "tools/Tesseract-OCR/tessdata/eng.traineddata"},
         "mine",
         "tools/Tesseract-OCR/tessdata"},
        {"program folder's Tesseract-OCR/tessdata",
         {"program/Tesseract-OCR/tessdata/a.traineddata"},
         "",
         "program/Tesseract-OCR/tessdata"},
        {"working folder's tessdata", {"cwd/tessdata/a.traineddata"}, "", "cwd/tessdata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* d : {"tools/Tesseract-OCR/tessdata", "tools/Tesseract-OCR/bin/tessdata",
                              "mine", "program", "cwd"}) {
            empty(root.filePath(d));
        }
        for (const QString& f : c.files) touch(root.filePath(f));
        if (c.prefix.isEmpty())
            env.unset("TESSDATA_PREFIX");
        else
            env.set("TESSDATA_PREFIX", root.filePath(c.prefix).toUtf8());
        const auto found = detail::find_tessdata_dir(exe);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, root.filePath(c.expected));
    }
}

TEST_F(ToolDiscovery, NoTesseractMeansNoTessdataAndAnUntouchedPrefix) {
    touch(root.filePath("mine/eng.traineddata"));
    env.set("TESSDATA_PREFIX", "/somewhere/else");
    EXPECT_FALSE(detail::ensure_tessdata_ready(std::nullopt).has_value());
    EXPECT_EQ(qgetenv("TESSDATA_PREFIX"), "/somewhere/else");
}

TEST_F(ToolDiscovery, AsciiTessdataIsUsedAsFoundAndWrittenToTheEnvironment) {
    const QString exe = root.filePath("t/tesseract");
    make_executable(exe);
    touch(root.filePath("t/tessdata/eng.traineddata"));
    const auto chosen = detail::ensure_tessdata_ready(exe);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, root.filePath("t/tessdata"));
    EXPECT_EQ(qEnvironmentVariable("TESSDATA_PREFIX"), *chosen);
}

#ifndef Q_OS_WIN
TEST_F(ToolDiscovery, NonAsciiTessdataIsCopiedIntoAnAsciiFolder) {
    const QString exe = root.filePath("工具/tesseract");
    make_executable(exe);
    touch(root.filePath("工具/tessdata/chi_sim.traineddata"));
    touch(root.filePath("工具/tessdata/configs/digits"));
    const QString copy = tmp + "/lx_tessdata";
    touch(copy + "/stale.txt");
    touch(copy + "/old/sub/file");

    const auto chosen = detail::ensure_tessdata_ready(exe);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, copy);
    EXPECT_EQ(qEnvironmentVariable("TESSDATA_PREFIX"), copy);
    EXPECT_TRUE(QFile::exists(copy + "/chi_sim.traineddata"));
    EXPECT_TRUE(QFile::exists(copy + "/configs/digits"));
    EXPECT_FALSE(QFile::exists(copy + "/stale.txt"));
    EXPECT_FALSE(QFile::exists(copy + "/old"));
}

TEST_F(ToolDiscovery, AnExistingCopyWithLanguageDataIsReusedWithoutCopying) {
    const QString exe = root.filePath("工具/tesseract");
    make_executable(exe);
    touch(root.filePath("工具/tessdata/chi_sim.traineddata"));
    const QString copy = tmp + "/lx_tessdata";
    touch(copy + "/eng.traineddata");
    EXPECT_EQ(detail::ensure_tessdata_ready(exe), std::optional<QString>(copy));
    EXPECT_FALSE(QFile::exists(copy + "/chi_sim.traineddata"));
}

TEST_F(ToolDiscovery, AFailedOrUnsafeCopyFallsBackToTheFolderAsFound) {
    const QString exe = root.filePath("工具/tesseract");
    make_executable(exe);
    const QString td = root.filePath("工具/tessdata");
    touch(td + "/chi_sim.traineddata");
    const QString copy = tmp + "/lx_tessdata";

    SCOPED_TRACE("the copy folder is a file");
    touch(copy);
    EXPECT_EQ(detail::ensure_tessdata_ready(exe), std::optional<QString>(td));
    EXPECT_EQ(qEnvironmentVariable("TESSDATA_PREFIX"), td);
    QFile::remove(copy);

    SCOPED_TRACE("the copy folder is a link someone placed there");
    const QString victim = root.filePath("victim");
    touch(victim + "/precious.txt");
    ASSERT_TRUE(QFile::link(victim, copy));
    EXPECT_EQ(detail::ensure_tessdata_ready(exe), std::optional<QString>(td));
    EXPECT_TRUE(QFile::exists(victim + "/precious.txt"));
}
#endif

TEST_F(ToolDiscovery, PopplerFolder) {
    env.set("POPLER_BIN", root.filePath("missing").toUtf8());
#ifndef Q_OS_WIN
    EXPECT_EQ(detect_poppler_bin(), std::optional<QString>("/usr/bin"));
#endif
    env.set("POPLER_BIN", program.toUtf8());
    EXPECT_EQ(detect_poppler_bin(), std::optional<QString>(program));
}

TEST(ToolDiscoveryPlain, AsciiTestAndSafeExists) {
    EXPECT_TRUE(detail::is_ascii_path("C:\\Program Files\\x"));
    EXPECT_FALSE(detail::is_ascii_path(QString::fromUtf8("C:\\程序\\x")));
    EXPECT_FALSE(detail::safe_exists(std::nullopt));
    EXPECT_FALSE(detail::safe_exists(QString()));
    EXPECT_TRUE(detail::safe_exists(QDir::tempPath()));
#ifndef Q_OS_WIN
    EXPECT_FALSE(detail::win_short_path("/tmp").has_value());
#endif
}
