// The writer with the standard CJK font, checked through what poppler reads back.
#include "formats/pdf/pdf_writer_cid.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "formats/pdf/pdf_text_measure.h"
#include "formats/pdf/pdf_text_page.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::pdf_fonts;
using test::pdf_page_count;
using test::pdf_text;
using test::pdf_words;
using test::PdfWord;
using test::without_space;

// The length of the longest prefix of s, drawn from the start of a line, no wider than
// max_width: where drawing the whole line would break it.
qsizetype fitting_prefix(QStringView s, CidFont font, double size, double max_width) {
    qsizetype n = 0;
    while (n < s.size() && string_width(s.first(n + 1), font, size) <= max_width) ++n;
    return n;
}

constexpr double kLine = text_page::kLeading;
constexpr double kMargin = text_page::kMargin;
constexpr int kLinesPerPage = 40;

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder.
class CidWriter : public ::testing::Test {
protected:
    // Each call writes to the same out.pdf, so whatever has to be read from one result must be
    // read before the next call.
    QString write(const QString& text, CidFont font = CidFont::StSongLight) {
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        write_pdf_cid(path, text, font);
        return path;
    }
    QTemporaryDir dir;
};

// Lines of text as pdftotext -bbox groups them: words sharing a page and a baseline.
struct Line {
    int page;
    double y;  // bottom of the word boxes, top-left origin
    // Left edge of the line's first word; later words only extend the text.
    double x;
    QString text;
};
// Compares each word with the last line only, so it relies on the words arriving in reading order.
// The page is compared as well as the baseline, since the last line of one page and the first of
// the next must never merge.
QList<Line> lines_of(const QList<PdfWord>& words) {
    QList<Line> lines;
    for (const PdfWord& w : words) {
        if (!lines.isEmpty() && lines.last().page == w.page &&
            qAbs(lines.last().y - w.y_max) < 0.5) {
            lines.last().text += QStringLiteral(" ") + w.text;
        } else {
            lines.append({w.page, w.y_max, w.x_min, w.text});
        }
    }
    return lines;
}

TEST_F(CidWriter, TextComesBackInTheUnembeddedStandardCjkFont) {
    QString ascii;
    for (char16_t c = 0x21; c <= 0x7E; ++c) ascii += QChar(c);
    const QString text = QStringLiteral("第一章 总则\nThe quick brown fox 跳过了 lazy dog。\n") +
                         ascii + QStringLiteral("\n全角标点：，。！？“”（）《》\n");
    const QString pdf = write(text);

    EXPECT_EQ(without_space(pdf_text(pdf)), without_space(text));
    const auto fonts = pdf_fonts(pdf);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_EQ(fonts[0].name, QStringLiteral("STSong-Light"));
    EXPECT_EQ(fonts[0].type, QStringLiteral("CID Type 0"));
    EXPECT_FALSE(fonts[0].embedded);
    EXPECT_EQ(test::pdf_page_size(pdf), QStringLiteral("595 x 842 pts (A4)"));
}

TEST_F(CidWriter, FortyLinesFillAPageAndTheNextStartsAtTheTop) {
    QStringList rows;
    for (int i = 1; i <= kLinesPerPage + 1; ++i) rows << QStringLiteral("第%1行").arg(i);
    const QList<Line> lines = lines_of(pdf_words(write(rows.mid(0, kLinesPerPage).join(u'\n'))));
    ASSERT_EQ(lines.size(), kLinesPerPage);
    EXPECT_EQ(lines.last().page, 1);
    for (int i = 1; i < kLinesPerPage; ++i) {
        EXPECT_NEAR(lines[i].y - lines[i - 1].y, kLine, 0.05) << i;
    }
    // The first baseline one font size below the top margin (the word box reaching the font's
    // descent, 0.271 em, below it), the last above the bottom margin.
    EXPECT_NEAR(lines[0].y, kMargin + 12 + 0.271 * 12, 0.1);
    EXPECT_LE(lines.last().y - 0.271 * 12, text_page::kHeight - kMargin);
    EXPECT_EQ(pdf_page_count(dir.filePath("out.pdf")), 1);

    const QList<Line> more = lines_of(pdf_words(write(rows.join(u'\n'))));
    ASSERT_EQ(more.size(), kLinesPerPage + 1);
    EXPECT_EQ(more[kLinesPerPage].page, 2);
    EXPECT_NEAR(more[kLinesPerPage].y, more[0].y, 0.05);
    EXPECT_EQ(pdf_page_count(dir.filePath("out.pdf")), 2);
}

TEST_F(CidWriter, LongLinesBreakAtTheTextWidth) {
    struct Case {
        const char* name;
        QString line;
        QStringList pieces;
    };
    const QString han = QString(100, QChar(u'汉'));
    const QString as = QString(94, u'a');  // 94 × 5.004 pt, then X 7.764, Y 7.44, Z 7.284
    const Case cases[] = {
        {"100 full-width characters", han, {han.left(40), han.mid(40, 40), han.right(20)}},
        {"a word longer than a line breaks where the width is reached",
         as + QStringLiteral("XYZWORD and more"),
         {as + QStringLiteral("X"), QStringLiteral("YZWORD and more")}},
        {"a word crossing the width goes to the next line",
         QString(90, u'a') + QStringLiteral(" hello world"),
         {QString(90, u'a') + QStringLiteral(" hello"), QStringLiteral("world")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Line> lines = lines_of(pdf_words(write(c.line)));
        ASSERT_EQ(lines.size(), c.pieces.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.pieces[i]);
            EXPECT_NEAR(lines[i].x, kMargin, 0.05);
            if (i > 0) {
                EXPECT_NEAR(lines[i].y - lines[i - 1].y, kLine, 0.05);
            }
        }
    }
}

// A line far longer than the writer's window breaks exactly where drawing it whole would break
// it, also with a character outside the BMP across the window's edge.
TEST_F(CidWriter, AVeryLongLineBreaksAsIfDrawnWhole) {
    const QString line =
        QString(65535, u'a') + QString::fromUcs4(U"\U0001F600", 1) + QString(3000, u'b');
    QStringList want;
    const QString drawable = drawable_text(line, CidFont::StSongLight);
    for (QStringView s(drawable); !s.isEmpty();) {
        const qsizetype best = std::max<qsizetype>(
            1, fitting_prefix(s, CidFont::StSongLight, 12, text_page::kTextWidth));
        want.append(s.first(best).toString());
        s = s.sliced(best);
    }
    ASSERT_GT(want.size(), 600);
    QStringList got;
    for (const Line& l : lines_of(pdf_words(write(line)))) got.append(l.text);
    EXPECT_EQ(got, want);
}

TEST_F(CidWriter, BlankLinesMoveDownAndIndentsStay) {
    // Empty, spaces only, ideographic spaces only, no-break space: each is one line height.
    const QString text = QStringLiteral("甲\n\n   \n\u3000\u3000\n\u00A0\n    乙");
    const QList<Line> lines = lines_of(pdf_words(write(text)));
    // Blank lines yield no words, so only the two visible lines come back and the gap between them
    // has to account for the rest.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines[1].y - lines[0].y, 5 * kLine, 0.1);
    // A space is 0.207 em wide, so four of them at 12 pt indent by 9.94 pt.
    EXPECT_NEAR(lines[1].x - lines[0].x, 4 * 0.207 * 12, 0.05);
}

TEST_F(CidWriter, BlankLinesAtTheTopOfANewPageStillMoveDown) {
    QStringList rows(kLinesPerPage, QStringLiteral("行"));
    rows << QString() << QString() << QStringLiteral("尾");
    const QList<Line> lines = lines_of(pdf_words(write(rows.join(u'\n'))));
    ASSERT_EQ(lines.size(), kLinesPerPage + 1);
    EXPECT_EQ(lines.last().page, 2);
    EXPECT_NEAR(lines.last().y - lines.first().y, 2 * kLine, 0.05);
}

TEST_F(CidWriter, CharactersOutsideTheBmpBecomeQuestionMarksAndSpoilNothingAfterThem) {
    // Under UCS-2 each of these would take two code units and shift the rest of the line.
    const QString text = QStringLiteral("前\U0001F600后 emoji\n罕见\U00020000字 ok\n");
    const QString got = pdf_text(write(text));
    // One mark stands for the whole surrogate pair, and the characters right after it are intact.
    EXPECT_TRUE(got.contains(QStringLiteral("前?后 emoji"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("罕见?字 ok"))) << got.toStdString();
}

// The strings the page contents show, as UTF-16 code units (the standard CJK font is written
// in UCS-2), read from the uncompressed file qpdf makes.
QList<QString> shown_strings(const QString& pdf) {
    // Latin-1 maps every byte to one character, so binary parts of the file cannot upset the
    // search.
    const QString qdf = QString::fromLatin1(
        test::run_tool("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"}));
    QList<QString> shown;
    static const QRegularExpression tj(QStringLiteral("<([0-9A-F]*)> Tj"));
    for (auto it = tj.globalMatch(qdf); it.hasNext();) {
        const QString hex = it.next().captured(1);
        QString s;
        // Four hex digits make one code unit, so <00410042> gives "AB"; an incomplete group at the
        // end is ignored.
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
            s += QChar(char16_t(hex.mid(i, 4).toUShort(nullptr, 16)));
        }
        shown.append(s);
    }
    return shown;
}

TEST_F(CidWriter, TabsAdvanceToTheNextStopAndControlsAreNeverDrawn) {
    // Stops every 4 ideographic widths (48 pt at 12 pt) from the left margin; a tab on a stop
    // goes on to the next one. A table row is its cells separated by tabs.
    constexpr double kStop = 48;
    struct Case {
        const char* name;
        QString line;
        QStringList words;
        QList<double> x;  // from the left margin
    };
    // Traced for the double tab: the first tab leads to 48, the character ends at 60, the next tab
    // goes to 96 and the last, already on a stop, to 144. Four full-width characters end exactly
    // on 48, so the tab after them also goes to 96.
    const Case cases[] = {
        {"table row",
         QStringLiteral("部门\t人数\t备注"),
         {"部门", "人数", "备注"},
         {0, kStop, 2 * kStop}},
        {"cell as wide as a stop",
         QStringLiteral("一二三四\t五"),
         {"一二三四", "五"},
         {0, 2 * kStop}},
        {"leading and double tabs", QStringLiteral("\t甲\t\t乙"), {"甲", "乙"}, {kStop, 3 * kStop}},
        {"numbered item", QStringLiteral("1.\t第一项"), {"1.", "第一项"}, {0, kStop}},
        {"controls and invisible formats dropped",
         QStringLiteral("a\u0001b\u001Bc\u007F\u0080d\u200Be\uFEFFf\u00ADg"),
         {"abcdefg"},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = write(c.line);
        const QList<PdfWord> words = pdf_words(pdf);
        ASSERT_EQ(words.size(), c.words.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, c.words[i]);
            EXPECT_NEAR(words[i].x_min - kMargin, c.x[i], 0.05) << i;
        }
        // The extracted words alone are not enough, since a text extractor may itself leave out
        // such characters; the strings in the page contents show what was really drawn.
        for (const QString& s : shown_strings(pdf)) {
            for (QChar ch : s) {
                EXPECT_FALSE(is_undrawn_control(ch.unicode()) || ch == u'\t' ||
                             is_invisible_format(ch.unicode()))
                    << "drawn: U+" << QString::number(ch.unicode(), 16).toStdString();
            }
        }
    }
}

TEST_F(CidWriter, ALineOfControlsOnlyTakesItsPlaceLikeABlankLine) {
    // Dropping the controls leaves an empty line, which still moves down by one height.
    const QList<Line> lines = lines_of(pdf_words(write(QStringLiteral("甲\n\u0001\u0002\n乙"))));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines[1].y - lines[0].y, 2 * kLine, 0.05);
}

TEST(CidCoverage, TheStandardFontCoversAsciiAndGbkOnly) {
    struct Case {
        const char* name;
        QString text;
        bool covered;
    };
    // One character outside the font is enough to fail a text, while tabs, controls and invisible
    // formats do not count because they are never drawn. The accented é passes as one of GBK's
    // pinyin letters, but ß does not. The lone surrogate is built from its number because a string
    // literal cannot spell one.
    const Case cases[] = {
        {"Chinese, ASCII, full-width punctuation", QStringLiteral("中文 ASCII，。！（）《》"),
         true},
        {"tabs, controls and invisible formats", QStringLiteral("a\tb\u0001\u200B\uFEFF"), true},
        {"GBK's Greek, Cyrillic, kana and pinyin", QStringLiteral("αβ Жж かな āé"), true},
        {"Hangul", QStringLiteral("中文 한국어"), false},
        {"emoji outside the BMP", QStringLiteral("好\U0001F600"), false},
        {"CJK Extension B", QStringLiteral("\U00020000"), false},
        {"Arabic", QStringLiteral("مرحبا"), false},
        {"Thai", QStringLiteral("ภาษาไทย"), false},
        {"Latin-1 letters GBK lacks", QStringLiteral("Straße"), false},
        {"a lone surrogate", QString(QChar(0xD800)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standard_cjk_font_covers(c.text), c.covered);
    }
}

TEST_F(CidWriter, HelveticaDrawsPrintableAsciiAndMarksTheRest) {
    const QString pdf = write(QStringLiteral("Hello 世界 café"), CidFont::Helvetica);
    // Each character beyond ASCII gets its own mark, and no second font is brought in for it.
    EXPECT_EQ(pdf_text(pdf).trimmed(), QStringLiteral("Hello ?? caf?"));
    const auto fonts = pdf_fonts(pdf);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_EQ(fonts[0].name, QStringLiteral("Helvetica"));
    EXPECT_FALSE(fonts[0].embedded);
}

TEST_F(CidWriter, NoFileIsLeftWhenTheFolderCannotBeMade) {
    // A plain file stands where the parent folder would have to be created, so making the folder
    // must fail.
    test::write_file(dir.filePath("plain"), "not a folder");
    const QString path = dir.filePath("plain/sub/out.pdf");
    EXPECT_THROW(write_pdf_cid(path, QStringLiteral("文字")), std::exception);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CidMeasure, WidthsAreInPoints) {
    // Full-width characters are 1000/1000 em: 12 pt each at 12 pt.
    EXPECT_DOUBLE_EQ(string_width(u"中文", CidFont::StSongLight, 12), 24.0);
    EXPECT_DOUBLE_EQ(string_width(u"Wi", CidFont::StSongLight, 12), (972 + 241) * 0.012);
    EXPECT_EQ(fitting_prefix(u"中中中", CidFont::StSongLight, 12, 24.0), 2);
    EXPECT_EQ(fitting_prefix(u"中中中", CidFont::StSongLight, 12, 23.99), 1);
}

}  // namespace
}  // namespace lx
