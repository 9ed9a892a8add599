// The writer that embeds a TrueType font (Qt's PDF writer), checked through poppler.
#include "formats/pdf/pdf_writer_qt.h"
#include "formats/pdf/pdf_text_page.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "common/errors.h"
#include "formats/pdf/pdf_writer_qt_unicode.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::pdf_fonts;
using test::pdf_page_count;
using test::pdf_text;
using test::pdf_words;
using test::without_space;

constexpr double kLine = text_page::kLeading;
constexpr double kMargin = text_page::kMargin;

class QtWriter : public ::testing::Test {
protected:
    QString write(const QString& text, const QStringList& fonts = pdf_font_candidates()) {
        undrawable = write_pdf_qt(path, text, fonts);
        return path;
    }
    // Everything in the output folder except the output itself.
    QStringList leftovers() const {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("out.pdf"));
        return names;
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("out.pdf"));
    qsizetype undrawable = -1;
};

// The first word of each line (y = bottom of its box, top-left origin).
struct Row {
    int page;
    double x, y;
    QString first_word;
};
QList<Row> rows_of(const QString& pdf) {
    QList<Row> rows;
    for (const auto& w : pdf_words(pdf)) {
        if (rows.isEmpty() || rows.last().page != w.page || qAbs(rows.last().y - w.y_max) > 1) {
            rows.append({w.page, w.x_min, w.y_max, w.text});
        }
    }
    return rows;
}

TEST_F(QtWriter, TextComesBackInAnEmbeddedTrueTypeSubset) {
    const QString text = QStringLiteral(
        "第一章 总则\nThe quick brown fox 跳过了 lazy dog。\n"
        "全角标点：，。！？“”（）《》 ASCII ~!@#$%^&*()_+{}|:<>?\n");
    write(text);
    EXPECT_EQ(without_space(pdf_text(path)), without_space(text));
    const auto fonts = pdf_fonts(path);
    ASSERT_FALSE(fonts.isEmpty());
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_TRUE(f.type.contains(QStringLiteral("TrueType")));
        EXPECT_TRUE(f.embedded);
    }
    // Qt embeds only the glyphs used but names the font without a subset tag, so pdffonts
    // says "sub no"; the size shows it: the whole font file is 17 MB.
    EXPECT_LT(QFileInfo(path).size(), 100 * 1024);
    EXPECT_TRUE(fonts[0].name.contains(QStringLiteral("WenQuanYi")));
    EXPECT_TRUE(test::pdf_page_size(path).contains(QStringLiteral("(A4)")));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// The page of the standard-font writer: its margins and leading, a blank line taking a line.
TEST_F(QtWriter, LinesStartAtTheLeftMarginOneLeadingApartAndBlankLinesTakeALine) {
    const QString long_line = QStringLiteral("这是一行很长的中文文本，").repeated(8);
    write(QStringLiteral("甲\n乙\n\n \n\u3000\n丙\n") + long_line + QStringLiteral("\n丁"));
    const QList<Row> rows = rows_of(path);
    ASSERT_GE(rows.size(), 6);
    for (const Row& r : rows) EXPECT_NEAR(r.x, kMargin, 1.0) << r.first_word.toStdString();
    EXPECT_NEAR(rows[1].y - rows[0].y, kLine, 0.1);
    EXPECT_NEAR(rows[2].y - rows[1].y, 4 * kLine, 0.1);  // three blank lines
    // The long line wraps into more than one line, and the next line follows it.
    const qsizetype wrapped = rows.size() - 4;
    EXPECT_GE(wrapped, 2);
    for (qsizetype i = 3; i < rows.size(); ++i) EXPECT_NEAR(rows[i].y - rows[i - 1].y, kLine, 0.1);
    EXPECT_EQ(without_space(pdf_text(path)),
              without_space(QStringLiteral("甲乙丙") + long_line + QStringLiteral("丁")));
}

TEST_F(QtWriter, FortyLinesFillAPage) {
    QStringList lines;
    for (int i = 1; i <= 41; ++i) lines << QStringLiteral("第%1行").arg(i);
    write(lines.mid(0, 40).join(u'\n'));
    EXPECT_EQ(pdf_page_count(path), 1);
    write(lines.join(u'\n'));
    EXPECT_EQ(pdf_page_count(path), 2);
    const QList<Row> rows = rows_of(path);
    ASSERT_EQ(rows.size(), 41);
    EXPECT_EQ(rows[40].page, 2);
    EXPECT_NEAR(rows[40].y, rows[0].y, 0.1);
}

TEST_F(QtWriter, WithoutACjkFontOnlyLatin1IsWritten) {
    write(QStringLiteral("Hello 世界\n中文\nCafé déjà vu"),
          {dir.filePath("missing.ttf"), test::data_path("formats/not-a-font.ttf")});
    const QString got = pdf_text(path);
    EXPECT_EQ(without_space(got), QStringLiteral("HelloCafédéjàvu"));
    const QList<Row> rows = rows_of(path);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NEAR(rows[1].y - rows[0].y, 2 * kLine, 0.1);  // the all-Chinese line is blank
}

TEST_F(QtWriter, ReplacesAnExistingFileAndLeavesNoTemporary) {
    test::write_file(path, "old contents");
    test::write_file(path + ".tmp", "not the writer's own file");
    write(QStringLiteral("新内容"));
    EXPECT_TRUE(test::read_file(path).startsWith("%PDF-"));
    EXPECT_EQ(test::read_file(path + ".tmp"), "not the writer's own file");
    EXPECT_EQ(leftovers(), QStringList{"out.pdf.tmp"});
}

TEST_F(QtWriter, FailuresLeaveTheCallAndNoTemporary) {
    struct Case {
        const char* name;
        QString path;
    };
    test::write_file(dir.filePath("plain"), "a file, not a folder");
    QDir(dir.path()).mkpath(QStringLiteral("taken/inside"));  // a folder where the PDF should go
    const Case cases[] = {
        {"no such folder", dir.filePath("plain/sub/out.pdf")},
        {"a folder at the path", dir.filePath("taken")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            write_pdf_qt(c.path, QStringLiteral("文字"));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_FALSE(QFileInfo::exists(c.path + ".tmp"));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("taken/inside")).isDir());
    EXPECT_EQ(leftovers(), QStringList{"plain"});
}

TEST_F(QtWriter, EachScriptIsDrawnByAFontOfTheChainThatHasIt) {
    // Every fallback font appears, embedded, and the characters come back out of the file.
    struct Case {
        const char* name;
        QString text;
        QString font;  // the family pdffonts names for the fallback
    };
    const Case cases[] = {
        {"Hangul", QStringLiteral("한국어 텍스트"), QStringLiteral("WenQuanYi")},
        {"CJK Extension B", QStringLiteral("\U00020000\U0002A6D6"), QStringLiteral("HanaMinB")},
        {"emoji", QStringLiteral("\U0001F600\U0001F44D"), QStringLiteral("Symbola")},
        {"Arabic", QStringLiteral("سلام"), QStringLiteral("DejaVuSans")},
        {"Thai", QStringLiteral("ภาษาไทย"), QStringLiteral("Garuda")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("中文 ") + c.text);
        EXPECT_EQ(undrawable, 0);
        const QString got = without_space(pdf_text(path));
        EXPECT_TRUE(got.contains(QStringLiteral("中文"))) << got.toStdString();
        if (c.font != QLatin1String("DejaVuSans")) {  // pdftotext gives Arabic in visual order
            EXPECT_TRUE(got.contains(without_space(c.text))) << got.toStdString();
        }
        QStringList names;
        for (const auto& f : pdf_fonts(path)) {
            EXPECT_TRUE(f.embedded) << f.name.toStdString();
            names.append(f.name);
        }
        EXPECT_TRUE(names.join(' ').contains(QStringLiteral("WenQuanYi")))
            << names.join(' ').toStdString();
        EXPECT_TRUE(names.join(' ').remove(' ').contains(c.font)) << names.join(' ').toStdString();
    }
}

TEST_F(QtWriter, CountsTheCharactersNoFontOfTheChainHas) {
    struct Case {
        const char* name;
        QString text;
        QStringList fonts;
        qsizetype undrawable;
    };
    const QString none = dir.filePath("missing.ttf");
    const Case cases[] = {
        {"all drawn", QStringLiteral("中文 한국어\t\u200B\u0301"), pdf_font_candidates(), 0},
        // Plane 15 is private use: no font has it, each occurrence counts.
        {"private use twice", QStringLiteral("a\U000F0000b\U000F0001"), pdf_font_candidates(), 2},
        {"no font: everything beyond Latin-1", QStringLiteral("Café 中文\t한"), {none}, 3},
        {"controls are not characters to draw", QStringLiteral("a\u0001\u0002b"), {none}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text, c.fonts);
        EXPECT_EQ(undrawable, c.undrawable);
    }
}

TEST_F(QtWriter, ToUnicodeIsCompletedOnlyForTheFontsAsDrawn) {
    // Qt's own CMaps leave the emoji out; the writer adds it. Faces that do not match the
    // file's fonts change nothing rather than map a glyph to the wrong character.
    write(QStringLiteral("表情\U0001F44D"));
    ASSERT_TRUE(without_space(pdf_text(path)).contains(QStringLiteral("\U0001F44D")));
    const QByteArray pdf = test::read_file(path);
    const DrawnFace wrong_count{{0, 5, 9}, {{5, U'\U0001F44D'}}};
    struct Case {
        const char* name;
        QList<DrawnFace> faces;
    };
    const Case cases[] = {
        {"one face for two fonts", {wrong_count}},
        {"glyph counts differ", {wrong_count, wrong_count}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(add_astral_to_unicode(pdf, c.faces).isEmpty());
    }
}

TEST_F(QtWriter, TabsAdvanceToTheNextStopAndControlsAreNotDrawn) {
    // Stops every 4 em (48 pt) from the left margin, as in the standard-font writer.
    write(QStringLiteral("部门\t人数\t备注\n1.\t第一项\na\u0001b\u001Bc"));
    const QList<test::PdfWord> words = pdf_words(path);
    ASSERT_EQ(words.size(), 6);
    const double left = kMargin;
    const std::pair<const char*, double> want[] = {{"部门", 0}, {"人数", 48},   {"备注", 96},
                                                   {"1.", 0},   {"第一项", 48}, {"abc", 0}};
    for (const auto& [text, x] : want) {
        SCOPED_TRACE(text);
        const auto it = std::find_if(words.begin(), words.end(), [&](const test::PdfWord& w) {
            return w.text == QString::fromUtf8(text);
        });
        ASSERT_NE(it, words.end());
        EXPECT_NEAR(it->x_min - left, x, 1.5);
    }
}

TEST_F(QtWriter, ALineOfAnyLengthWrapsAsOneBlock) {
    // Full rows, nothing lost or repeated, words never cut.
    struct Case {
        const char* name;
        QString line;
    };
    const Case cases[] = {
        {"10,000 Chinese characters", QString(10000, QChar(u'汉'))},
        {"2,500 words", QStringLiteral("word ").repeated(2500).trimmed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.line);
        QStringList rows = pdf_text(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& r : rows) r = r.trimmed();
        rows.removeAll(QString());
        ASSERT_GT(rows.size(), 10);
        EXPECT_EQ(without_space(rows.join(QString())), without_space(c.line));
        for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].size(), rows[0].size());
            for (const QString& w : rows[i].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!c.line.startsWith(QLatin1Char('w'))) break;
                EXPECT_EQ(w, QStringLiteral("word"));
            }
        }
    }
}

}  // namespace
}  // namespace lx
