// The command line itself: usage errors, help, version and the tool look-ups.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli_runner.h"
#include "support/test_support.h"

namespace lx::test {
namespace {

// Each test runs the built command-line program through run_cli with a list of arguments and
// checks the exit code and the two output streams. Refused command lines must exit with 2 and
// write to standard error only, while help, version, the DPI warning and the tool look-ups are
// expected on standard output with exit code 0. Most tests walk a table of cases, and a trace
// names the failing entry. The list of options is also compared with the manual page's source, so
// a new option has to be added to both. The tests share no state, and those that need files make
// their own temporary folder.
TEST(CliCommands, UsageErrorsExitTwoWithOneLineAndTheHelpsName) {
    QTemporaryDir tmp;
    const QString other = tmp.filePath(QStringLiteral("notes.odt"));
    write_file(other, "x");
    // A real document, so that in nearly all the cases below the refusal comes from the options
    // and not from the path. The exception is the last case, where a docx is itself the wrong
    // input for ocr.
    const QString doc = data_path(QStringLiteral("docx/paragraphs.docx"));
    // The message is compared as a prefix, after the program's name, so an entry may stop early.
    // "--shard needs K/N" accepts whatever follows it, while the 4/4 entry spells out the range
    // and the rejected value too.
    struct Case {
        QStringList args;
        QString message;
    };
    // Values are given in both spellings, "--to rtf" and "--to=txt". Boundaries matter here: with
    // N = 4 the last valid shard is 3/4, so 4/4 is the first one refused, and 0 is just below the
    // smallest job count of 1. In the "--to needs a value" entry the option must stay last, or the
    // next argument would be taken as its value.
    const Case cases[] = {
        {{}, QStringLiteral("no command given")},
        {{QStringLiteral("render")}, QStringLiteral("unknown command \"render\"")},
        {{QStringLiteral("--frobnicate")}, QStringLiteral("unknown option --frobnicate")},
        {{QStringLiteral("convert"), doc}, QStringLiteral("convert needs --to txt|docx|pdf")},
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("rtf"), doc},
         QStringLiteral("--to must be txt, docx or pdf, not \"rtf\"")},
        {{QStringLiteral("convert"), QStringLiteral("--to=txt")},
         QStringLiteral("convert needs at least one file or folder")},
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("txt"),
          QStringLiteral("--bogus"), doc},
         QStringLiteral("unknown option --bogus for convert")},
        {{QStringLiteral("ocr"), QStringLiteral("--jobs"), QStringLiteral("0"), doc},
         QStringLiteral("--jobs needs a whole number from 1 to 64, not \"0\"")},
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("txt"),
          QStringLiteral("--jobs=two"), doc},
         QStringLiteral("--jobs needs a whole number from 1 to 64, not \"two\"")},
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("docx"),
          QStringLiteral("--extract-images"), doc},
         QStringLiteral("--extract-images works only with --to txt")},
        {{QStringLiteral("convert"), doc, QStringLiteral("--to")},
         QStringLiteral("--to needs a value")},
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("txt"),
          QStringLiteral("--force-ocr=yes"), doc},
         QStringLiteral("--force-ocr takes no value")},
        {{QStringLiteral("ocr"), QStringLiteral("--to"), QStringLiteral("docx"), doc},
         QStringLiteral("ocr --to must be txt or pdf, not \"docx\"")},
        {{QStringLiteral("ocr"), QStringLiteral("--merge"), doc},
         QStringLiteral("--merge works only with ocr --to pdf")},
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("pdf"),
          QStringLiteral("--merge"), doc},
         QStringLiteral("unknown option --merge for convert")},
        {{QStringLiteral("tools"), QStringLiteral("extra")},
         QStringLiteral("tools takes no arguments")},
        // The options for batches shared between machines.
        {{QStringLiteral("convert"), QStringLiteral("--to=txt"), QStringLiteral("--shard=4/4"),
          doc},
         QStringLiteral("--shard needs K/N with 0 <= K < N (0/4 ... 3/4), not \"4/4\"")},
        {{QStringLiteral("ocr"), QStringLiteral("--shard"), QStringLiteral("1"), doc},
         QStringLiteral("--shard needs K/N")},
        {{QStringLiteral("ocr"), QStringLiteral("--shard=-1/2"), doc},
         QStringLiteral("--shard needs K/N")},
        {{QStringLiteral("ocr"), QStringLiteral("--to=pdf"), QStringLiteral("--merge"),
          QStringLiteral("--skip-done"), doc},
         QStringLiteral("--shard and --skip-done do not work with --merge")},
        {{QStringLiteral("convert"), QStringLiteral("--to=txt"), QStringLiteral("--null"), doc},
         QStringLiteral("--null works only with --files-from")},
        {{QStringLiteral("convert"), QStringLiteral("--to=txt"), QStringLiteral("--files-from"),
          tmp.filePath(QStringLiteral("no-such-list"))},
         QStringLiteral("--files-from: cannot read")},
        {{QStringLiteral("summary")}, QStringLiteral("summary needs report files")},
        // Paths that hold nothing of the right kind: another extension, a missing file, a
        // document given to the image command.
        {{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("txt"), other,
          tmp.filePath(QStringLiteral("missing.pdf"))},
         QStringLiteral("nothing to convert")},
        {{QStringLiteral("ocr"), doc}, QStringLiteral("nothing to convert")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.out_lines.isEmpty()) << run.out_lines.join(QLatin1Char('\n')).toStdString();
        // This has to be an ASSERT, because first() below must not be called on an empty list. A
        // failure here ends the whole test, not just this case.
        ASSERT_FALSE(run.err_lines.isEmpty());
        EXPECT_TRUE(
            run.err_lines.first().startsWith(QStringLiteral("lanxu-docconv-cli: ") + c.message))
            << run.err_lines.first().toStdString();
        // One line saying what was wrong, and where the help is: not the whole help.
        EXPECT_EQ(run.err_lines.size(), 2) << run.err.toStdString();
        // value(1) gives an empty string when there is no second line, so a short output fails
        // this check without reading past the end of the list.
        EXPECT_EQ(run.err_lines.value(1), QStringLiteral("详见 --help"));
    }
    // No output folder was made for the refused batches.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("转换输出_TXT"))));
}

// The help and the manual page list the same options, and the help says what a Ctrl-C does.
TEST(CliCommands, HelpAndManualListTheSameOptions) {
    const CliRun help = run_cli({QStringLiteral("--help")});
    const QString help_text = help.out_lines.join(QLatin1Char('\n'));
    QFile man(QStringLiteral(LX_SOURCE_DIR "/data/lanxu-docconv-cli.1"));
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    // Manual page source writes a hyphen as a backslash and a hyphen. With the backslashes
    // removed, an option reads the same as in the help and one pattern serves both texts.
    const QString man_text = QString::fromUtf8(man.readAll()).replace(QStringLiteral("\\-"), "-");
    // Sorting and dropping duplicates leaves a plain set of names, so the two texts may mention an
    // option in any order and any number of times.
    const auto options = [](const QString& text) {
        QStringList found;
        // The look-behind refuses dashes that continue a word or a longer run of dashes, so a rule
        // such as "-----" yields nothing. The match stops at the last letter: "--to=txt" gives
        // "--to". Short options such as -h are not compared.
        const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*[a-z]"));
        for (auto it = option.globalMatch(text); it.hasNext();) found << it.next().captured();
        found.removeDuplicates();
        found.sort();
        return found;
    };
    // Without this, two empty lists would compare equal and the test would pass with nothing
    // checked.
    EXPECT_FALSE(options(help_text).isEmpty());
    EXPECT_EQ(options(help_text), options(man_text));
    EXPECT_TRUE(help_text.contains(QStringLiteral("Ctrl-C stops at once")))
        << help_text.toStdString();
    EXPECT_FALSE(help_text.contains(QStringLiteral("after the current file")));
}

// A DPI the batch cannot use as it stands is no usage error: the nearest usable value, said
// once.
TEST(CliCommands, AnUnusableDpiIsReplacedWithAWarning) {
    QTemporaryDir tmp;
    const QString txt = tmp.filePath(QStringLiteral("a.txt"));
    QFile file(txt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\n");
    // QFile buffers its writes, so the file is closed before another process reads it.
    file.close();
    // Text that is not a number falls back to 200, while a number out of range moves to the nearer
    // limit: 30 becomes 72 and 5000 becomes 1200.
    const struct {
        const char* dpi;
        const char* warning;
    } cases[] = {
        {"high", "[WARN] DPI 不是数字（high），按 200 处理"},
        {"30", "[WARN] DPI 应在 72 到 1200 之间（当前为 30），按 72 处理"},
        {"5000", "[WARN] DPI 应在 72 到 1200 之间（当前为 5000），按 1200 处理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const CliRun run =
            run_cli({QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("docx"),
                     QStringLiteral("--dpi"), QString::fromUtf8(c.dpi), QStringLiteral("--out"),
                     tmp.filePath(QStringLiteral("out")), txt});
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
        // Comparing the filtered lines with a one-element list checks the wording and also that
        // the warning appears exactly once.
        EXPECT_EQ(run.out_lines.filter(QStringLiteral("DPI")),
                  QStringList{QString::fromUtf8(c.warning)});
    }
}

TEST(CliCommands, HelpAndVersionGoToStandardOutput) {
    // The third list holds an option that is a usage error by itself. With --help on the same
    // line, help wins and the exit code is 0.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
          QStringList{QStringLiteral("convert"), QStringLiteral("--bogus"),
                      QStringLiteral("--help")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 0);
        ASSERT_FALSE(run.out_lines.isEmpty());
        EXPECT_EQ(run.out_lines.first(), QStringLiteral("Usage:"));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    const CliRun version = run_cli({QStringLiteral("--version")});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out_lines, QStringList{QStringLiteral("lanxu-docconv-cli " LX_VERSION)});
}

TEST(CliCommands, ToolsPrintsTheLookUps) {
    const CliRun found = run_cli({QStringLiteral("tools")});
    EXPECT_EQ(found.exit_code, 0);
    // The look-ups are read by position below, so the count must hold first. The leading slash in
    // the expected texts asks for an absolute path, which means this half needs the tools
    // installed on the test machine.
    ASSERT_EQ(found.out_lines.size(), 5);
    EXPECT_TRUE(found.out_lines[0].startsWith(QStringLiteral("Tesseract: /")));
    EXPECT_TRUE(found.out_lines[0].endsWith(QStringLiteral("tesseract")));
    EXPECT_TRUE(found.out_lines[1].startsWith(QStringLiteral("tessdata: /")));
    EXPECT_TRUE(found.out_lines[2].startsWith(QStringLiteral("Poppler: /")));
    EXPECT_TRUE(found.out_lines[3].startsWith(QStringLiteral("LibreOffice: /")));
    EXPECT_TRUE(found.out_lines[3].endsWith(QStringLiteral("soffice")));
    // Only the label is checked, so this passes whether or not the models are installed.
    EXPECT_TRUE(found.out_lines[4].startsWith(QStringLiteral("PaddleOCR models: ")));

    // Nothing on the search path and no variables: Tesseract, and with it its data, are missing.
    QTemporaryDir empty;
    ProcessOptions bare;
    // PATH names a folder that exists but holds no programs. The three variables are set here as
    // well, so that the test machine's own settings do not decide the result.
    bare.env = {{QStringLiteral("PATH"), empty.path()},
                {QStringLiteral("TESSERACT_CMD"), QString()},
                {QStringLiteral("TESSDATA_PREFIX"), QString()},
                {QStringLiteral("SOFFICE_CMD"), QString()}};
    const CliRun missing = run_cli({QStringLiteral("tools")}, bare);
    // A missing tool is a result to report, not a failure of the command, so the exit code stays 0
    // and all five lines are still printed.
    EXPECT_EQ(missing.exit_code, 0);
    ASSERT_EQ(missing.out_lines.size(), 5);
    EXPECT_EQ(missing.out_lines[0], QStringLiteral("Tesseract: NOT FOUND"));
    EXPECT_EQ(missing.out_lines[1], QStringLiteral("tessdata: NOT FOUND"));
    EXPECT_EQ(missing.out_lines[3], QStringLiteral("LibreOffice: NOT FOUND"));
}

}  // namespace
}  // namespace lx::test
