#include "formats/word_automation.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/errors.h"
#include "common/startup_values.h"
#include "support/test_support.h"

using namespace lx;

namespace {

// What the fake Word saw, shared by every instance the factory starts.
struct WordLog {
    QStringList calls;
    QString fail_at;          // the call that throws, e.g. "Open"
    bool quit_fails = false;  // Quit throws as well
    bool save_writes = true;  // SaveAs writes the target file
    int instances = 0;
    QString opened;
    WordOpenOptions options;
    QString saved;
    int format = -1;

    void call(const QString& name) {
        calls << name;
        if (name == fail_at) throw Error(QStringLiteral("Word says no at ") + name);
    }
};

class FakeDocument : public WordDocument {
public:
    explicit FakeDocument(WordLog& log) : log_(log) {}
    void save_as(const QString& path, int file_format) override {
        log_.call(QStringLiteral("SaveAs"));
        log_.saved = path;
        log_.format = file_format;
        if (log_.save_writes) test::write_file(path, "PK\x03\x04 docx bytes");
    }
    void close() override { log_.call(QStringLiteral("Close")); }

private:
    WordLog& log_;
};

class FakeWord : public WordApplication {
public:
    explicit FakeWord(WordLog& log) : log_(log) {}
    void set_visible(bool visible) override {
        log_.call(QStringLiteral("Visible=%1").arg(visible));
    }
    void set_automation_security(int level) override {
        log_.call(QStringLiteral("AutomationSecurity=%1").arg(level));
    }
    void set_display_alerts(int level) override {
        log_.call(QStringLiteral("DisplayAlerts=%1").arg(level));
    }
    std::unique_ptr<WordDocument> open_document(const QString& path,
                                                const WordOpenOptions& options) override {
        log_.call(QStringLiteral("Open"));
        log_.opened = path;
        log_.options = options;
        return std::make_unique<FakeDocument>(log_);
    }
    void quit() override {
        log_.calls << QStringLiteral("Quit");
        if (log_.quit_fails) throw Error(QStringLiteral("Quit failed"));
    }

private:
    WordLog& log_;
};

class FakeFactory : public WordAutomationFactory {
public:
    explicit FakeFactory(WordLog& log) : log_(log) {}
    std::unique_ptr<WordApplication> create_application() override {
        log_.call(QStringLiteral("create"));
        ++log_.instances;
        return std::make_unique<FakeWord>(log_);
    }

private:
    WordLog& log_;
};

const QStringList kAllCalls = {"create",          "Visible=0", "AutomationSecurity=3",
                               "DisplayAlerts=0", "Open",      "SaveAs",
                               "Close",           "Quit"};

// Points the system temporary folder at a private, empty folder for the test, so that the
// "doc_to_docx_" folders made (or not made) can be counted exactly.
class WordAutomation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        saved_tmpdir_ = qgetenv("TMPDIR");
        had_tmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", tmp_.path().toLocal8Bit());
        ASSERT_EQ(QDir::tempPath(), QDir(tmp_.path()).canonicalPath());
    }
    void TearDown() override {
        if (had_tmpdir_) {
            qputenv("TMPDIR", saved_tmpdir_);
        } else {
            qunsetenv("TMPDIR");
        }
        COM_AVAILABLE = false;
    }
    QStringList work_folders() const {
        return QDir(tmp_.path()).entryList({QStringLiteral("doc_to_docx_*")}, QDir::AllEntries);
    }

    QTemporaryDir tmp_;
    QByteArray saved_tmpdir_;
    bool had_tmpdir_ = false;
    WordLog log_;
    FakeFactory factory_{log_};
};

TEST_F(WordAutomation, ConvertsInOrderAndReturnsTempDocxInItsOwnFolder) {
    const QString out = convert_doc_to_docx_via_word(QStringLiteral("/data/in/a.doc"), factory_);

    EXPECT_EQ(log_.calls, kAllCalls);
    EXPECT_EQ(log_.opened, QStringLiteral("/data/in/a.doc"));
    EXPECT_EQ(log_.saved, out);
    EXPECT_EQ(log_.format, 16);
    // Nothing may wait on a prompt in an invisible Word.
    EXPECT_TRUE(log_.options.read_only);
    EXPECT_FALSE(log_.options.add_to_recent_files);
    EXPECT_FALSE(log_.options.confirm_conversions);
    EXPECT_FALSE(log_.options.password_document.isEmpty());

    const QFileInfo file(out);
    EXPECT_EQ(file.fileName(), QStringLiteral("temp.docx"));
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(QDir(file.absolutePath()).canonicalPath(),
              QDir(tmp_.path()).canonicalPath() + "/" + work_folders().value(0));
    EXPECT_EQ(work_folders().size(), 1);
    // The caller owns both and removes them.
    EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"temp.docx"});
}

TEST_F(WordAutomation, OpensTheAbsoluteCleanPathOfARelativeSource) {
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    const QString out =
        convert_doc_to_docx_via_word(QStringLiteral("sub/../docs/报告 1.doc"), factory_);
    QDir::setCurrent(previous);

    EXPECT_EQ(log_.opened, QDir(cwd.path()).canonicalPath() + QStringLiteral("/docs/报告 1.doc"));
    EXPECT_TRUE(QFileInfo(log_.opened).isAbsolute());
    EXPECT_FALSE(out.isEmpty());
}

TEST_F(WordAutomation, AFailingStepQuitsWordKeepsItsErrorAndLeavesNoFolder) {
    for (const bool quit_fails : {false, true}) {
        for (int step = 1; step < kAllCalls.size() - 1; ++step) {
            const QString failing = kAllCalls[step];
            SCOPED_TRACE(failing.toStdString() + (quit_fails ? " with failing Quit" : ""));
            log_ = WordLog{};
            log_.fail_at = failing;
            log_.quit_fails = quit_fails;

            try {
                convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_);
                ADD_FAILURE() << "conversion succeeded";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Word says no at ") + failing);
            }
            QStringList expected = kAllCalls.mid(0, step + 1);
            expected << "Quit";
            EXPECT_EQ(log_.calls, expected);
            EXPECT_TRUE(work_folders().isEmpty()) << work_folders().join(", ").toStdString();
        }
    }
}

TEST_F(WordAutomation, AFailedStartNeitherQuitsNorMakesAFolder) {
    log_.fail_at = "create";
    EXPECT_THROW(convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_), Error);
    EXPECT_EQ(log_.calls, QStringList{"create"});
    EXPECT_TRUE(work_folders().isEmpty());
}

TEST_F(WordAutomation, AFolderThatCannotBeMadeQuitsWordBeforeOpening) {
    // The temporary folder is a plain file, so nothing can be made inside it.
    const QString blocker = tmp_.filePath("not-a-folder");
    test::write_file(blocker, "x");
    qputenv("TMPDIR", blocker.toLocal8Bit());

    EXPECT_THROW(convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_), Error);
    EXPECT_EQ(log_.calls, kAllCalls.mid(0, 4) + QStringList{"Quit"});
}

TEST_F(WordAutomation, ASaveThatWroteNothingIsAFailure) {
    log_.save_writes = false;
    EXPECT_THROW(convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_), Error);
    EXPECT_EQ(log_.calls, kAllCalls);
    EXPECT_TRUE(work_folders().isEmpty());
}

TEST_F(WordAutomation, AFailingQuitAfterASuccessfulSaveIsIgnored) {
    log_.quit_fails = true;
    const QString out = convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_);
    EXPECT_EQ(log_.calls, kAllCalls);
    EXPECT_TRUE(QFileInfo(out).isFile());
}

TEST_F(WordAutomation, EveryCallStartsAndQuitsItsOwnWord) {
    const QString first = convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_);
    const QString second = convert_doc_to_docx_via_word(QStringLiteral("/x/b.doc"), factory_);

    EXPECT_EQ(log_.instances, 2);
    EXPECT_EQ(log_.calls, kAllCalls + kAllCalls);  // the first quit before the second started
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_EQ(work_folders().size(), 2);
}

#ifndef Q_OS_WIN
TEST_F(WordAutomation, RefusedOutsideWindowsWithoutMakingAFolder) {
    EXPECT_FALSE(probe_com_available());
    for (const bool com : {false, true}) {
        SCOPED_TRACE(com);
        COM_AVAILABLE = com;
        try {
            convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"));
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains("Windows"));
            EXPECT_TRUE(e.message().contains("Microsoft Word"));
            EXPECT_TRUE(e.message().contains("COM"));
        }
        EXPECT_TRUE(work_folders().isEmpty());
    }
}
#endif

}  // namespace
