// The writing chain: the standard-font writer first, the embedding writer when it fails.
#include "formats/pdf/pdf_writer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <thread>

#include "common/errors.h"
#include "formats/pdf/pdf_text_page.h"
#include "formats/pdf/pdf_writer_cid.h"
#include "formats/pdf/pdf_writer_qt.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::pdf_fonts;
using test::pdf_page_count;
using test::pdf_text;
using test::without_space;

// The standard font can draw every character here, so the chain keeps to its first writer for this
// text.
const QString kText = QStringLiteral("标题 Title\n\n正文第一段，含 English words。\n");

TEST(PdfWriter, WritesExactlyTheGivenPathAndCreatesNoFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("结果.pdf"));
    EXPECT_EQ(write_pdf_from_text(path, kText), 0);
    EXPECT_EQ(without_space(pdf_text(path)), without_space(kText));
    // The listing takes in hidden files and folders, so a temporary left beside the result under
    // another name fails the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("结果.pdf")});

    // The caller makes the folder: a missing one is an error for both writers.
    for (const QString& text : {kText, QStringLiteral("한국어")}) {
        // Hangul is beyond the standard font, so the second text would need the embedding writer
        // even if the folder existed. For both texts the error must reach the caller.
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(write_pdf_from_text(dir.filePath(QStringLiteral("新建/结果.pdf")), text),
                     Error);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("新建"))));
    }
}

// Which writer ran is read back from the fonts in the file: a single STSong-Light that is not
// embedded means the first, embedded TrueType fonts mean the second. One character out of the
// standard font's reach moves the whole text, so 中文与한국어 must show no unembedded font, even for its
// Chinese part.
TEST(PdfWriter, TextTheStandardFontCannotDrawGoesToTheEmbeddingWriter) {
    struct Case {
        const char* name;
        QString text;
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
        // The count is 0 in the fallback cases too: some font of the embedding writer's chain
        // draws each character.
        EXPECT_EQ(write_pdf_from_text(path, c.text), 0);
        const auto fonts = pdf_fonts(path);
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
            // The padding that -layout puts between columns and the tabs of the source both drop
            // out of the comparison, since spaces are stripped on each side.
            const QString got =
                QString::fromUtf8(test::run_tool("pdftotext", {"-layout", path, "-"}));
            EXPECT_EQ(without_space(got), without_space(c.text));
        }
    }
}

// The count is per occurrence and per character, not per distinct character or UTF-16 unit:
// U+F0000 appears twice and takes two units each time, so the result is 2, not 1 or 4.
TEST(PdfWriter, TheCountOfCharactersNoFontHasReachesTheCaller) {
    QTemporaryDir dir;
    EXPECT_EQ(
        write_pdf_from_text(dir.filePath("out.pdf"), QStringLiteral("中文\U000F0000\U000F0000")),
        2);
}

TEST(PdfWriter, BothWritersRunOnAWorkerThread) {
    // Batches write from their worker thread, never from the GUI thread.
    QTemporaryDir dir;
    const QString cid = dir.filePath(QStringLiteral("cid.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    // Both writers are called directly, since the chain would stop at the first one for this text.
    // An exception leaving the lambda would end the whole test program through std::terminate
    // instead of failing this one test.
    std::thread worker([&] {
        write_pdf_cid(cid, kText);
        write_pdf_qt(qt, kText);
    });
    // The files may be read only after the join, when both writes are finished.
    worker.join();
    EXPECT_EQ(without_space(pdf_text(cid)), without_space(kText));
    EXPECT_EQ(without_space(pdf_text(qt)), without_space(kText));
}

TEST(PdfWriter, WhenBothWritersFailTheSecondOnesErrorLeaves) {
    QTemporaryDir dir;
    test::write_file(dir.filePath("plain"), "a file, not a folder");
    // A plain file stands where the folder should be, so neither writer can create its output
    // there.
    const QString path = dir.filePath(QStringLiteral("plain/out.pdf"));
    try {
        write_pdf_from_text(path, kText);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The full output path begins with the same text, so a message naming either the folder or
        // the file passes.
        EXPECT_TRUE(e.message().contains(dir.filePath("plain"))) << e.what();
    }
}

// A long Chinese text of many paragraphs, with the punctuation that line breaking must keep
// off the line starts and ends; the same for every run.
QString chinese_document(int paragraphs) {
    // Phrases that begin or end with brackets and marks put punctuation at many possible break
    // points. When 一定要落实到位！ is followed by the join ， two closing marks stand in a row, and
    // neither may start a line.
    static const QStringList kPhrases = {
        QStringLiteral("根据《中华人民共和国劳动合同法》的有关规定"),
        QStringLiteral("本单位经研究决定"),
        QStringLiteral("（以下简称「本办法」）"),
        QStringLiteral("各部门应当认真组织学习"),
        QStringLiteral("他说：「明天再讨论这个问题。」"),
        QStringLiteral("会议、培训、考核"),
        QStringLiteral("具体时间另行通知"),
        QStringLiteral("请于本月底前将材料报送办公室"),
        QStringLiteral("《工作报告》已经印发"),
        QStringLiteral("这是为什么呢？"),
        QStringLiteral("一定要落实到位！"),
        QStringLiteral("第一；第二；第三"),
        QStringLiteral("『注意』"),
        QStringLiteral("经费预算由财务处统一管理"),
    };
    static const QStringList kJoins = {QStringLiteral("，"), QStringLiteral("。"),
                                       QStringLiteral("、"), QStringLiteral("；"),
                                       QStringLiteral("："), QString()};
    quint32 x = 20240101;
    // A linear congruential generator in 32-bit unsigned arithmetic, where overflow wraps by
    // definition. The low bits of such a generator repeat quickly, so the upper 16 are used. The
    // result lies in 0 to n - 1, and n must be above zero.
    auto next = [&x](int n) {
        x = x * 1103515245u + 12345u;
        return int((x >> 16) % quint32(n));
    };
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        // next(24) gives 0 to 23, so a paragraph has 4 to 27 phrases and its line ends fall at
        // varying places.
        const int phrases = 4 + next(24);
        text += QStringLiteral("\u3000\u3000");
        for (int i = 0; i < phrases; ++i) {
            text += kPhrases[next(int(kPhrases.size()))];
            text += i + 1 < phrases ? kJoins[next(int(kJoins.size()))] : QStringLiteral("。");
        }
        text += u'\n';
    }
    return text;
}

// The printed lines of a PDF as pdftotext reads them.
QStringList printed_lines(const QString& pdf) {
    QStringList lines = pdf_text(pdf).split(QLatin1Char('\n'));
    // pdftotext ends a page with a form feed; trimmed() strips it along with any indent, so each
    // line starts and ends with a printed character.
    for (QString& l : lines) l = l.trimmed();
    // A null QString equals an empty one, so this drops every blank line, and callers may take
    // front() and back() of what is left.
    lines.removeAll(QString());
    return lines;
}

// Lines as pdftotext -bbox places them: page, baseline box bottom, first x, text.
struct PlacedLine {
    int page;
    double y, x;
    QString text;
};
QList<PlacedLine> placed_lines(const QString& pdf) {
    QList<PlacedLine> lines;
    for (const test::PdfWord& w : test::pdf_words(pdf)) {
        // The height compared is that of the line's first word, so words of different fonts stay
        // together while they are within 2 pt of it. Without the page test, two pages of one line
        // each would merge, as both lines sit at the same height.
        if (!lines.isEmpty() && lines.last().page == w.page && qAbs(lines.last().y - w.y_max) < 2) {
            lines.last().text += w.text;
        } else {
            lines.append({w.page, w.y_max, w.x_min, w.text});
        }
    }
    return lines;
}

// Both writers break a hundred pages of Chinese by the rules: no line begins with closing
// punctuation, none ends with opening punctuation, and nothing is lost.
TEST(PdfWriter, ChineseLinesBreakByTheRulesOnAHundredPages) {
    const QString text = chinese_document(840);
    // std::function gives the different lambdas one type for the array. They hold the text by
    // reference, so it must outlive them.
    const std::pair<const char*, std::function<void(const QString&)>> writers[] = {
        {"standard font", [&](const QString& p) { write_pdf_cid(p, text); }},
        {"embedded font", [&](const QString& p) { write_pdf_qt(p, text); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        write(path);
        EXPECT_GE(pdf_page_count(path), 100);
        const QStringList lines = printed_lines(path);
        // At 40 lines a page, 100 pages need at least 99 * 40 + 1 = 3961 lines. The floor also
        // keeps the zero counts below from passing on a file whose text did not come back.
        ASSERT_GT(lines.size(), 3900);
        qsizetype bad_starts = 0;
        qsizetype bad_ends = 0;
        for (const QString& l : lines) {
            if (is_line_start_forbidden(l.front().unicode())) ++bad_starts;
            if (is_line_end_forbidden(l.back().unicode())) ++bad_ends;
        }
        EXPECT_EQ(bad_starts, 0) << "of " << lines.size() << " lines";
        EXPECT_EQ(bad_ends, 0) << "of " << lines.size() << " lines";
        // Joined in order, the lines must give back the source, so one that is lost, repeated or
        // moved at a break fails here.
        EXPECT_EQ(without_space(lines.join(QString())), without_space(text));
    }
}

// The same Chinese text gives the same pages from either writer: the same lines at the same
// places. So one character the standard font lacks, which sends the whole text to the
// embedding writer, changes nothing but its own line.
TEST(PdfWriter, BothWritersLayOutTheSamePage) {
    const QString text = chinese_document(24);
    QTemporaryDir dir;
    const QString cid = dir.filePath(QStringLiteral("cid.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    write_pdf_cid(cid, text);
    write_pdf_qt(qt, text);
    EXPECT_EQ(test::pdf_page_size(qt), test::pdf_page_size(cid));
    EXPECT_EQ(pdf_page_count(qt), pdf_page_count(cid));
    const QList<PlacedLine> a = placed_lines(cid);
    const QList<PlacedLine> b = placed_lines(qt);
    // More than 80 lines, at 40 a page, reach a third page, so page breaks are compared as well.
    ASSERT_GT(a.size(), 80);
    // The loop indexes b by positions in a, so unequal sizes must stop the test here.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_NEAR(a[i].x, b[i].x, 0.5);
        // The fonts' descents differ a little: the box bottoms, not the baselines.
        EXPECT_NEAR(a[i].y, b[i].y, 1.5);
    }

    const QString chain = dir.filePath(QStringLiteral("chain.pdf"));
    // The extra line goes last so that the earlier ones keep their index and place. The result has
    // one line more than a, and the loop below leaves that line out.
    write_pdf_from_text(chain, text + QStringLiteral("价格¥100•\n"));
    EXPECT_FALSE(pdf_fonts(chain).front().name.contains(QStringLiteral("STSong")));
    const QList<PlacedLine> c = placed_lines(chain);
    ASSERT_EQ(c.size(), a.size() + 1);
    for (qsizetype i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].text, a[i].text);
        EXPECT_NEAR(c[i].y, a[i].y, 1.5);
    }
}

// The writers are also called directly, because through the chain a first writer that failed on
// empty text would be hidden by the fallback.
TEST(PdfWriter, AnEmptyTextGivesOneBlankA4PageFromEveryWriter) {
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
        EXPECT_TRUE(without_space(pdf_text(path)).isEmpty());
    }
}

}  // namespace
}  // namespace lx
