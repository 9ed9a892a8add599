// The writing chain: the standard-font writer first, the embedding writer when it fails.
#include "formats/pdf_writer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <thread>

#include "common/errors.h"
#include "support/pdf_probe.h"
#include "formats/pdf_writer_cid.h"
#include "formats/pdf_writer_qt.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::pdf_fonts;
using test::pdf_page_count;
using test::pdf_text;
using test::without_space;

// Every character here can be drawn by the standard font, so this text takes the first writer's
// route. Its line breaks do not matter to the checks, which compare with whitespace stripped on
// both sides.
const QString kText = QStringLiteral("标题 Title\n\n正文第一段，含 English words。\n");

TEST(PdfWriter, WritesExactlyTheGivenPathAndCreatesNoFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("结果.pdf"));
    EXPECT_EQ(write_pdf_from_text(path, kText), 0);
    EXPECT_EQ(without_space(pdf_text(path)), without_space(kText));
    // Hidden entries are listed too, so a temporary or lock file left beside the PDF would also
    // fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("结果.pdf")});

    // The caller makes the folder: a missing one is an error for both writers.
    for (const QString& text : {kText, QStringLiteral("한국어")}) {
        // The two texts take the two routes: kText suits the first writer, while Hangul always
        // needs the second.
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(write_pdf_from_text(dir.filePath(QStringLiteral("新建/结果.pdf")), text),
                     Error);
        // The throw alone would not show that a writer had made the folder before giving up.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("新建"))));
    }
}

TEST(PdfWriter, TextTheStandardFontCannotDrawGoesToTheEmbeddingWriter) {
    struct Case {
        const char* name;
        QString text;
        // True when the PDF must use STSong-Light alone and unembedded, false when it must come
        // from the fallback with embedded fonts.
        bool standard_font;
    };
    const Case cases[] = {
        {"Chinese and ASCII", kText, true},
        {"a table row with tabs", QStringLiteral("部门\t人数\n研发\t12\n"), true},
        {"Hangul", QStringLiteral("中文与한국어"), false},
        {"emoji", QStringLiteral("表情\U0001F600"), false},
        {"CJK Extension B", QStringLiteral("罕见字\U00020001"), false},
        {"Arabic", QStringLiteral("阿拉伯文 سلام"), false},
        {"Thai", QStringLiteral("泰文 ภาษาไทย"), false},
        {"Latin letters GBK lacks", QStringLiteral("Straße Ñandú"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        // Zero is expected after a fallback too: the result counts characters that no font has,
        // not characters the first writer had to pass on.
        EXPECT_EQ(write_pdf_from_text(path, c.text), 0);
        const auto fonts = pdf_fonts(path);
        // Without this stop, an empty list would let the loop over embedded fonts pass with
        // nothing checked, and fonts[0] would be out of range.
        ASSERT_FALSE(fonts.isEmpty());
        if (c.standard_font) {
            ASSERT_EQ(fonts.size(), 1);
            EXPECT_EQ(fonts[0].name, QStringLiteral("STSong-Light"));
            EXPECT_FALSE(fonts[0].embedded);
        } else {
            for (const auto& f : fonts) {
                EXPECT_TRUE(f.embedded) << f.name.toStdString();
                EXPECT_TRUE(f.type.contains(QStringLiteral("TrueType"))) << f.type.toStdString();
            }
            EXPECT_LT(QFileInfo(path).size(), 200 * 1024);  // subsets, not the font files
        }
        // Arabic comes back in visual order; a table's columns only with -layout.
        if (!c.text.contains(QStringLiteral("سلام"))) {
            const QString got =
                QString::fromUtf8(test::run_tool("pdftotext", {"-layout", path, "-"}));
            // The layout mode pads columns with spaces, so the tab between two cells does not come
            // back as a tab. Stripping whitespace leaves just the cell text to compare.
            EXPECT_EQ(without_space(got), without_space(c.text));
        }
    }
}

TEST(PdfWriter, TheCountOfCharactersNoFontHasReachesTheCaller) {
    QTemporaryDir dir;
    // U+F0000 lies above U+FFFF, so each one takes two UTF-16 units in the QString. The expected 2
    // therefore counts whole characters, not the four units, and counts a repeated character each
    // time it occurs.
    EXPECT_EQ(
        write_pdf_from_text(dir.filePath("out.pdf"), QStringLiteral("中文\U000F0000\U000F0000")),
        2);
}

TEST(PdfWriter, BothWritersRunOnAWorkerThread) {
    // Batches write from their worker thread, never from the GUI thread.
    QTemporaryDir dir;
    const QString cid = dir.filePath(QStringLiteral("cid.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    // Both writers are called directly, because the chain would stop after the first success and
    // leave the second untried on this thread.
    std::thread worker([&] {
        write_pdf_cid(cid, kText);
        write_pdf_qt(qt, kText);
    });
    // The files are complete only once the worker has ended, so the join must come before the text
    // is read back.
    worker.join();
    EXPECT_EQ(without_space(pdf_text(cid)), without_space(kText));
    EXPECT_EQ(without_space(pdf_text(qt)), without_space(kText));
}

TEST(PdfWriter, WhenBothWritersFailTheSecondOnesErrorLeaves) {
    QTemporaryDir dir;
    // A plain file where the folder should be makes the output path impossible to open, whichever
    // writer tries.
    test::write_file(dir.filePath("plain"), "a file, not a folder");
    const QString path = dir.filePath(QStringLiteral("plain/out.pdf"));
    try {
        write_pdf_from_text(path, kText);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The blocking file's path is also the start of the output path, so a message naming
        // either one passes.
        EXPECT_TRUE(e.message().contains(dir.filePath("plain"))) << e.what();
    }
}

TEST(PdfWriter, AnEmptyTextGivesOneBlankA4PageFromEveryWriter) {
    // The common function type lets one loop run writers with different parameters and results;
    // the chain's character count is dropped here. The last entry gives text that is not empty but
    // has nothing to draw, and it must still end as a single page.
    const std::pair<const char*, std::function<void(const QString&)>> writers[] = {
        {"chain", [](const QString& p) { write_pdf_from_text(p, QString()); }},
        {"standard font", [](const QString& p) { write_pdf_cid(p, QString()); }},
        {"embedded font", [](const QString& p) { write_pdf_qt(p, QString()); }},
        {"blank lines only", [](const QString& p) { write_pdf_cid(p, QStringLiteral("\n \n")); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        write(path);
        EXPECT_EQ(pdf_page_count(path), 1);
        EXPECT_TRUE(test::pdf_page_size(path).contains(QStringLiteral("(A4)")));
        // Stripping whitespace first allows for the page or line separators that text extraction
        // may add to a blank page.
        EXPECT_TRUE(without_space(pdf_text(path)).isEmpty());
    }
}

}  // namespace
}  // namespace lx
