/*
 * Runs the conversion of a .doc to a .docx against a fake Word, so no real Word or COM is needed.
 * The fake factory hands out an application, which leads to a Documents collection and then to a
 * document, and all of them write into one shared WordLog. A test sets the log's switches first
 * (what fails, what is busy, whether saving writes a file), converts, then compares the logged
 * calls with the full expected sequence. The fixture counts the work folders left behind: a
 * success leaves one for the caller, a failure none.
 */
#include "formats/office/word_automation.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/errors.h"
#include "common/startup_values.h"
#include "support/test_support.h"

using namespace lx;

namespace {

// What the fake Word saw, shared by every instance the factory starts. Calls are logged as
// "put Name=value" for a property put, and by member name for calls and object look-ups.
struct WordLog {
    // A call is entered once, before it can be rejected or fail, so a failing call is the last
    // entry ahead of any Quit and retries add nothing.
    QStringList calls;
    QString fail_at;          // the call that throws, e.g. "Open"
    bool quit_fails = false;  // Quit throws as well
    bool save_writes = true;  // SaveAs writes the target file
    bool knows_save_as2 = true;
    // Counts the applications actually handed out; a start that throws is not counted.
    int instances = 0;
    QVariantList open_args;
    QVariantList save_args;
    QVariantList close_args;
    // Busy Word: the call of this name is rejected this many times before Word takes it.
    QString busy_at;
    // Counts down as calls are turned away, so with 3 the fourth try goes through.
    int rejections = 0;
    QList<int> retry_delays;  // what the caller asked for before each new try

    void call(const QString& name) {
        calls << name;
        // As COM does with a rejected call: ask the caller's filter, wait, try again.
        quint32 elapsed = 0;
        // Time is only added up, never slept, so a test can run through the whole retry limit at
        // once. With 3 rejections the caller's delay function is asked three times, each time with
        // the sum of the delays before.
        for (; name == busy_at && rejections > 0; --rejections) {
            const int delay = rejected_call_retry_delay(elapsed);
            retry_delays << delay;
            // A negative delay means the caller gives up, so the rejection becomes an error.
            if (delay < 0) throw Error(busy_server_message(name));
            elapsed += quint32(delay);
        }
        // The name compared is the logged one, so a property put is made to fail by its full form,
        // such as "put Visible=false".
        if (name == fail_at) throw Error(QStringLiteral("Word says no at ") + name);
    }
};

// Writes a bool as a word and a number as digits, so the log tells Visible=false from Visible=0.
QString shown(const QVariant& value) {
    return value.typeId() == QMetaType::Bool
               ? QString::fromLatin1(value.toBool() ? "true" : "false")
               : value.toString();
}

// One fake class plays all three objects; the role decides which members it accepts.
enum class Role { Application, Documents, Document };

// Word's application, its Documents collection and an opened document, as far as the
// conversion uses them.
class FakeWordObject : public AutomationObject {
public:
    // Keeps a reference, so the log must outlive every object made from it.
    FakeWordObject(WordLog& log, Role role) : log_(log), role_(role) {}

    void put_property(const QString& name, const QVariant& value) override {
        EXPECT_EQ(role_, Role::Application);
        // Going through WordLog::call lets property puts be busy or fail like any other call.
        log_.call(QStringLiteral("put %1=%2").arg(name, shown(value)));
    }

    void call(const QString& method, const QVariantList& args) override {
        if (method == QLatin1String("Quit")) {
            EXPECT_EQ(role_, Role::Application);
            EXPECT_EQ(args, QVariantList{0});  // discard changes
            // Logged directly instead of through WordLog::call, so fail_at and busy_at do not
            // touch Quit; only quit_fails does.
            log_.calls << method;
            if (log_.quit_fails) throw Error(QStringLiteral("Quit failed"));
            return;
        }
        EXPECT_EQ(role_, Role::Document) << method.toStdString();
        log_.call(method);
        // The prefix covers both SaveAs and SaveAs2. The arguments are kept before the optional
        // write, so they can be checked even when nothing is written.
        if (method.startsWith(QLatin1String("SaveAs"))) {
            log_.save_args = args;
            if (log_.save_writes) test::write_file(args.value(0).toString(), "PK\x03\x04 docx");
        } else if (method == QLatin1String("Close")) {
            log_.close_args = args;
        }
    }

    std::unique_ptr<AutomationObject> object(const QString& member,
                                             const QVariantList& args) override {
        log_.call(member);
        if (member == QLatin1String("Documents") && role_ == Role::Application) {
            return std::make_unique<FakeWordObject>(log_, Role::Documents);
        }
        if (member == QLatin1String("Open") && role_ == Role::Documents) {
            log_.open_args = args;
            return std::make_unique<FakeWordObject>(log_, Role::Document);
        }
        // An object has to be returned, so an unknown look-up marks the test as failed and then
        // throws to leave the conversion.
        ADD_FAILURE() << "unexpected object " << member.toStdString();
        throw Error(member);
    }

    bool has_member(const QString& name) override {
        // Not logged, so asking whether SaveAs2 exists does not disturb the expected call
        // sequence.
        return role_ == Role::Document && name == QLatin1String("SaveAs2") && log_.knows_save_as2;
    }

private:
    WordLog& log_;
    Role role_;
};

class FakeFactory : public WordAutomationFactory {
public:
    explicit FakeFactory(WordLog& log) : log_(log) {}
    std::unique_ptr<AutomationObject> create_application() override {
        // Logged before the count and the object, so a start set to fail throws with neither made.
        log_.call(QStringLiteral("create"));
        ++log_.instances;
        return std::make_unique<FakeWordObject>(log_, Role::Application);
    }

private:
    WordLog& log_;
};

// Word's properties are set as property puts, before anything is opened.
const QStringList kAllCalls = {"create",
                               "put Visible=false",
                               "put AutomationSecurity=3",
                               "put DisplayAlerts=0",
                               "Documents",
                               "Open",
                               "SaveAs2",
                               "Close",
                               "Quit"};

// Points the system temporary folder at a private, empty folder for the test, so that the
// "doc_to_docx_" folders made (or not made) can be counted exactly.
class WordAutomation : public ::testing::Test {
protected:
    // Stops a test whose temporary folder was not redirected, as the folder counts would then
    // include whatever lies in the shared one.
    void SetUp() override { ASSERT_EQ(QDir::tempPath(), QDir(tmp_.path()).canonicalPath()); }
    // The flag is global and one test changes it, so it is reset after each.
    void TearDown() override { COM_AVAILABLE = false; }
    QStringList work_folders() const { return tmp_.entries({QStringLiteral("doc_to_docx_*")}); }

    test::PrivateTempFolder tmp_;
    WordLog log_;
    // Declared after log_ because it is built with a reference to it.
    FakeFactory factory_{log_};
};

TEST_F(WordAutomation, ConvertsInOrderAndReturnsTempDocxInItsOwnFolder) {
    const QString out = convert_doc_to_docx_via_word(QStringLiteral("/data/in/a.doc"), factory_);

    EXPECT_EQ(log_.calls, kAllCalls);
    // Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles, PasswordDocument): nothing
    // may wait on a prompt in an invisible Word.
    ASSERT_EQ(log_.open_args.size(), 5);
    EXPECT_EQ(log_.open_args[0], QVariant(QStringLiteral("/data/in/a.doc")));
    EXPECT_EQ(log_.open_args[1], QVariant(false));
    EXPECT_EQ(log_.open_args[2], QVariant(true));
    EXPECT_EQ(log_.open_args[3], QVariant(false));
    EXPECT_FALSE(log_.open_args[4].toString().isEmpty());
    EXPECT_EQ(log_.save_args, (QVariantList{out, 16}));
    EXPECT_EQ(log_.close_args, QVariantList{0});  // discard changes

    const QFileInfo file(out);
    EXPECT_EQ(file.fileName(), QStringLiteral("temp.docx"));
    EXPECT_TRUE(file.isFile());
    // Both sides are canonical, so a temporary folder reached through a symbolic link still
    // compares equal.
    EXPECT_EQ(QDir(file.absolutePath()).canonicalPath(),
              QDir(tmp_.path()).canonicalPath() + "/" + work_folders().value(0));
    EXPECT_EQ(work_folders().size(), 1);
    // The caller owns both and removes them.
    EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"temp.docx"});
}

TEST_F(WordAutomation, AWordBefore2010SavesThroughSaveAs) {
    log_.knows_save_as2 = false;
    const QString out = convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_);
    // Only the name of the saving call differs; the order and the arguments stay the same.
    QStringList expected = kAllCalls;
    expected.replace(expected.indexOf("SaveAs2"), "SaveAs");
    EXPECT_EQ(log_.calls, expected);
    EXPECT_EQ(log_.save_args, (QVariantList{out, 16}));
}

TEST_F(WordAutomation, ABusyWordIsAskedAgainUntilItTakesTheCall) {
    // One call of each kind: a property put, an object look-up and a method call, so retrying must
    // work on all three routes.
    for (const QString& busy :
         {QStringLiteral("put Visible=false"), QStringLiteral("Open"), QStringLiteral("SaveAs2")}) {
        SCOPED_TRACE(busy.toStdString());
        // Assigns into the same object, so the factory's reference stays valid while the switches
        // and records start afresh.
        log_ = WordLog{};
        log_.busy_at = busy;
        log_.rejections = 3;

        const QString out = convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_);
        EXPECT_EQ(log_.calls, kAllCalls);
        EXPECT_EQ(log_.retry_delays.size(), 3);
        for (const int delay : log_.retry_delays) {
            EXPECT_GT(delay, 0);
            EXPECT_LT(delay, 5000);
        }
        EXPECT_TRUE(QFileInfo(out).isFile());
    }
}

TEST_F(WordAutomation, AWordBusyForTooLongFailsTheFileAndIsQuit) {
    log_.busy_at = "Open";
    // Far more rejections than the time limit allows, so the limit ends the loop and not this
    // counter.
    log_.rejections = 1'000'000;
    try {
        convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_);
        ADD_FAILURE() << "conversion succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), busy_server_message(QStringLiteral("Open")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Open")));
    }
    // Given up after the bounded time, not after a number of tries.
    ASSERT_FALSE(log_.retry_delays.isEmpty());
    EXPECT_EQ(log_.retry_delays.last(), -1);
    qint64 waited = 0;
    // Leaves out the final -1, which is an answer and not a wait.
    for (const int delay : log_.retry_delays.mid(0, log_.retry_delays.size() - 1)) waited += delay;
    EXPECT_GE(waited, qint64(kRejectedCallRetryLimitMs));
    // The last wait may begin just below the limit, so the sum can pass it, but by less than one
    // delay of 5000 ms.
    EXPECT_LT(waited, qint64(kRejectedCallRetryLimitMs) + 5000);
    // "Open" is at index 5, so the first six calls are expected and then Quit, with no SaveAs2 or
    // Close for a document that never opened.
    EXPECT_EQ(log_.calls, kAllCalls.mid(0, kAllCalls.indexOf("Open") + 1) + QStringList{"Quit"});
    EXPECT_TRUE(work_folders().isEmpty());
}

TEST_F(WordAutomation, OpensTheAbsoluteCleanPathOfARelativeSource) {
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    const QString out =
        convert_doc_to_docx_via_word(QStringLiteral("sub/../docs/报告 1.doc"), factory_);
    // Put back before the checks and before cwd is removed, so later tests do not start in a
    // deleted folder.
    QDir::setCurrent(previous);

    const QString opened = log_.open_args.value(0).toString();
    // Word is a separate process with its own current folder, so a relative path could name
    // another file there. "sub" does not exist, so the ".." has to be resolved in the text of the
    // path and not on disk.
    EXPECT_EQ(opened, QDir(cwd.path()).canonicalPath() + QStringLiteral("/docs/报告 1.doc"));
    EXPECT_TRUE(QFileInfo(opened).isAbsolute());
    EXPECT_FALSE(out.isEmpty());
}

TEST_F(WordAutomation, AFailingStepQuitsWordKeepsItsErrorAndLeavesNoFolder) {
    for (const bool quit_fails : {false, true}) {
        // Runs from index 1 to 7, "put Visible=false" to "Close". A failing create has nothing to
        // quit, and a failing Quit is the outer loop's part.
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
                // With quit_fails set, Quit throws as well, but the first error must be the one
                // that reaches the caller.
                EXPECT_EQ(e.message(), QStringLiteral("Word says no at ") + failing);
            }
            // A failure at step 5, "Open", expects six calls and then Quit. At step 7, "Close",
            // the docx has already been written, and its folder must still go.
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
    // No application came back, so there is nothing to quit.
    EXPECT_EQ(log_.calls, QStringList{"create"});
    EXPECT_TRUE(work_folders().isEmpty());
}

TEST_F(WordAutomation, AFolderThatCannotBeMadeQuitsWordBeforeOpening) {
    // The temporary folder is a plain file, so nothing can be made inside it.
    const QString blocker = QDir(tmp_.path()).filePath("not-a-folder");
    test::write_file(blocker, "x");
    // On Unix QDir::tempPath reads TMPDIR on each call, so the change takes effect within the
    // running test.
    qputenv("TMPDIR", blocker.toLocal8Bit());

    EXPECT_THROW(convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_), Error);
    // The first four calls are create and the three property puts, so the work folder is made
    // before Documents is asked for.
    EXPECT_EQ(log_.calls, kAllCalls.mid(0, 4) + QStringList{"Quit"});
}

TEST_F(WordAutomation, ASaveThatWroteNothingIsAFailure) {
    // SaveAs2 returns without an error here, so only looking for the file itself can reveal the
    // failure.
    log_.save_writes = false;
    EXPECT_THROW(convert_doc_to_docx_via_word(QStringLiteral("/x/a.doc"), factory_), Error);
    EXPECT_EQ(log_.calls, kAllCalls);
    EXPECT_TRUE(work_folders().isEmpty());
}

TEST_F(WordAutomation, AFailingQuitAfterASuccessfulSaveIsIgnored) {
    log_.quit_fails = true;
    // By the time Quit runs the document is saved and closed, so its error must not cost the
    // caller the result.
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
    // Both folders remain because each belongs to the caller, and a second conversion must not
    // clear away the first one's result.
    EXPECT_EQ(work_folders().size(), 2);
}

#ifndef Q_OS_WIN
TEST_F(WordAutomation, RefusedOutsideWindowsWithoutMakingAFolder) {
    EXPECT_FALSE(probe_com_available());
    // Tries both values, so the refusal must not depend on the flag alone.
    for (const bool com : {false, true}) {
        SCOPED_TRACE(com);
        COM_AVAILABLE = com;
        try {
            // Called without a factory, so this takes the route meant for the real Word instead of
            // the fake.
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
