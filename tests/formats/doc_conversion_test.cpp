// Which converter a DOC file goes through, and how a LibreOffice run is watched: stand-in
// scripts in place of soffice (a hung one, a silent one, a failing one) and a fake Word. The
// real LibreOffice converts real DOC files in the route tests.
#include "formats/doc_conversion.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

#include "common/errors.h"
#include "formats/docx.h"
#include "formats/office_session.h"
#include "formats/word_automation.h"
#include "support/test_support.h"

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace lx;

namespace {

#ifdef Q_OS_UNIX

// A Word that saves a fixed DOCX, or fails the file, or cannot be started: Word's application,
// its Documents collection and an opened document are all this one object.
class FakeWord : public AutomationObject {
public:
    explicit FakeWord(bool fail_open) : fail_open_(fail_open) {}
    void put_property(const QString&, const QVariant&) override {}
    void call(const QString& method, const QVariantList& args) override {
        if (method.startsWith(QLatin1String("SaveAs"))) {
            QFile::copy(test::data_path("docx/paragraphs.docx"), args.value(0).toString());
        }
    }
    std::unique_ptr<AutomationObject> object(const QString& member, const QVariantList&) override {
        if (member == QLatin1String("Open") && fail_open_) {
            throw Error(QStringLiteral("Word cannot open it"));
        }
        return std::make_unique<FakeWord>(fail_open_);
    }
    bool has_member(const QString&) override { return true; }

private:
    bool fail_open_;
};

class FakeWordFactory : public WordAutomationFactory {
public:
    std::unique_ptr<AutomationObject> create_application() override {
        ++started;
        if (!installed) throw Error(QStringLiteral("Word is not installed"));
        return std::make_unique<FakeWord>(fail_open);
    }
    bool installed = true;
    bool fail_open = false;
    int started = 0;
};

// Points the system temporary folder at a private folder, so what a conversion leaves behind
// can be seen; writes stand-in soffice scripts into another.
class DocConversion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scripts_.isValid());
        doc_ = scripts_.filePath("报告 1.doc");
        ASSERT_TRUE(QFile::copy(test::data_path("doc/paragraphs.doc"), doc_));
    }
    // A shell script standing in for soffice; it records its arguments and its process id.
    QString stand_in(const QString& name, const QString& body) {
        const QString path = scripts_.filePath(name);
        test::write_file(path, ("#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > '" +
                                scripts_.filePath(name + ".args") + "'\n" + body + "\n")
                                   .toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList args_of(const QString& name) const {
        return QString::fromUtf8(test::read_file(scripts_.filePath(name + ".args")))
            .split('\n', Qt::SkipEmptyParts);
    }
    QStringList left_behind() const { return tmp_.entries(); }

    QTemporaryDir scripts_;  // made before the temporary folder is redirected
    test::PrivateTempFolder tmp_;
    QString doc_;
};

// Writes what soffice would: "{outdir}/{name of the last argument}.docx".
const QString kWritesDocx = QStringLiteral(
    "for a; do last=$a; done\n"
    "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
    "name=$(basename \"$last\")\n"
    "mkdir -p \"$out\"\n"
    "cp '%1' \"$out/${name%.*}.docx\"");

TEST_F(DocConversion, LibreOfficeRunsHeadlessWithItsOwnProfileOnACopy) {
    const QString soffice =
        stand_in("soffice", kWritesDocx.arg(test::data_path("docx/paragraphs.docx")));
    const QString out = convert_doc_to_docx_via_libreoffice(doc_, soffice);

    EXPECT_EQ(QFileInfo(out).fileName(), QStringLiteral("temp.docx"));
    EXPECT_TRUE(QFileInfo(out).absolutePath().startsWith(tmp_.path() + "/lx_docx_"));
    EXPECT_EQ(read_docx_text(out), read_docx_text(test::data_path("docx/paragraphs.docx")));
    // Only the folder handed to the caller stays: profile and copy are gone.
    EXPECT_EQ(left_behind(), QStringList{QFileInfo(out).absoluteDir().dirName()});
    EXPECT_EQ(
        QDir(QFileInfo(out).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{"temp.docx"});

    const QStringList args = args_of("soffice");
    ASSERT_FALSE(args.isEmpty());
    EXPECT_TRUE(args.front().startsWith("-env:UserInstallation=file://" + tmp_.path() + "/"));
    for (const char* flag : {"--headless", "--norestore", "--convert-to", "--outdir"}) {
        EXPECT_TRUE(args.contains(flag)) << flag;
    }
    EXPECT_FALSE(args.back().contains(QStringLiteral("报告")));  // a copy, not the source
    EXPECT_EQ(QDir(scripts_.path()).entryList({"*.doc*"}), QStringList{"报告 1.doc"});
}

TEST_F(DocConversion, ALibreOfficeRunThatFailsLeavesNothingBehind) {
    const struct {
        const char* name;
        const char* body;
        const char* message;
    } cases[] = {
        {"silent", "exit 0", "LibreOffice 未能转换此文件"},
        {"loud", "echo 'Error: source file could not be loaded' >&2; exit 0",
         "LibreOffice 未能转换此文件：Error: source file could not be loaded"},
        {"failing", "echo broken >&2; exit 3", "LibreOffice 转换失败（code=3）：broken"},
        {"crashing", "kill -SEGV $$", "LibreOffice 转换失败（code=-1）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString soffice = stand_in(c.name, c.body);
        EXPECT_EQ(test::error_of([&] { convert_doc_to_docx_via_libreoffice(doc_, soffice); }),
                  QString::fromUtf8(c.message));
        EXPECT_TRUE(left_behind().isEmpty()) << left_behind().join(' ').toStdString();
    }
    EXPECT_TRUE(test::error_of([&] {
                    convert_doc_to_docx_via_libreoffice(doc_, scripts_.filePath("missing"));
                }).startsWith(QStringLiteral("无法启动 LibreOffice")));
    EXPECT_TRUE(test::error_of([&] {
                    convert_doc_to_docx_via_libreoffice(scripts_.filePath("gone.doc"),
                                                        stand_in("unused", "exit 0"));
                }).startsWith(QStringLiteral("无法读取文件：")));
}

// A hung conversion fails its file at the time limit, and whatever the launcher started dies
// with it (LibreOffice's soffice starts soffice.bin as a child of its own).
TEST_F(DocConversion, AHungLibreOfficeIsKilledAtItsLimit) {
    const QString pids = scripts_.filePath("pids");
    const QString soffice =
        stand_in("hung", QStringLiteral("sleep 3600 & echo $$ $! > '%1'; wait").arg(pids));
    EXPECT_EQ(test::error_of([&] { convert_doc_to_docx_via_libreoffice(doc_, soffice, 1500); }),
              QStringLiteral("LibreOffice 转换超时（1 秒），已终止"));
    const QStringList both = QString::fromUtf8(test::read_file(pids)).split(' ');
    ASSERT_EQ(both.size(), 2);
    for (const QString& pid : both) {
        SCOPED_TRACE(pid.toStdString());
        // Gone, or at most a zombie until init reaps it. A killed process still needs a turn on
        // a processor to end, which on a loaded machine can take a moment.
        const QString stat_file = "/proc/" + pid.trimmed() + "/stat";
        QByteArray stat = test::read_file(stat_file);
        QDeadlineTimer deadline(5000);
        while (!stat.isEmpty() && !stat.contains(") Z ") && !deadline.hasExpired()) {
            QThread::msleep(20);
            stat = test::read_file(stat_file);
        }
        EXPECT_TRUE(stat.isEmpty() || stat.contains(") Z ")) << stat.toStdString();
    }
    EXPECT_TRUE(left_behind().isEmpty());
}

// A stop during the run ends it at once: the file ends as stopped, nothing is left.
TEST_F(DocConversion, AStopEndsALibreOfficeRun) {
    const QString soffice = stand_in("hung", QStringLiteral("sleep 3600 & wait"));
    StopFlag stop;
    std::thread stopper([&] {
        QThread::msleep(300);
        stop.set();
    });
    QElapsedTimer clock;
    clock.start();
    DocConverters converters;
    converters.soffice = soffice;
    converters.stop = &stop;
    EXPECT_THROW(convert_doc_to_docx(doc_, converters), ConversionStopped);
    stopper.join();
    EXPECT_LT(clock.elapsed(), 10'000);
    EXPECT_TRUE(left_behind().isEmpty());
}

TEST_F(DocConversion, WordFirstThenLibreOfficeThenARefusalNamingBoth) {
    const QString soffice = stand_in("soffice", kWritesDocx.arg(test::data_path("docx/rich.docx")));
    const QString word_text = read_docx_text(test::data_path("docx/paragraphs.docx"));
    const QString lo_text = read_docx_text(test::data_path("docx/rich.docx"));
    const struct {
        const char* name;
        bool word, installed, fail_open, lo;
        const char* result;  // the text of the DOCX made, or the start of the error
    } cases[] = {
        {"Word", true, true, false, true, "word"},
        {"Word without Word installed", true, false, false, true, "lo"},
        {"no Word automation", false, false, false, true, "lo"},
        {"Word fails the file", true, true, true, true, "Word cannot open it"},
        {"Word not installed, no LibreOffice", true, false, false, false, "Word is not installed"},
        {"neither", false, false, false, false, "处理 DOC 文件需要 Windows 系统"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWordFactory word;
        word.installed = c.installed;
        word.fail_open = c.fail_open;
        DocConverters converters;
        if (c.word) converters.word = &word;
        if (c.lo) converters.soffice = soffice;
        QFile::remove(scripts_.filePath("soffice.args"));

        const QString expected = QString::fromUtf8(c.result);
        if (expected == "word" || expected == "lo") {
            const QString out = convert_doc_to_docx(doc_, converters);
            EXPECT_EQ(read_docx_text(out), expected == "word" ? word_text : lo_text);
            QFile::remove(out);
            QDir().rmdir(QFileInfo(out).absolutePath());
        } else {
            const QString error = test::error_of([&] { convert_doc_to_docx(doc_, converters); });
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
            if (!c.word && !c.lo) {
                EXPECT_TRUE(error.contains("Microsoft Word") && error.contains("LibreOffice"));
            }
        }
        EXPECT_EQ(QFile::exists(scripts_.filePath("soffice.args")), expected == "lo");
        EXPECT_TRUE(left_behind().isEmpty());
    }
}

#endif  // Q_OS_UNIX

}  // namespace
