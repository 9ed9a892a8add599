// The writer that embeds a TrueType font (Qt's PDF writer), checked through poppler.
#include "formats/pdf_writer_qt.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/errors.h"
#include "formats/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::pdf_fonts;
using test::pdf_page_count;
using test::pdf_text;
using test::pdf_words;
using test::without_space;

constexpr double kMm = 72.0 / 25.4;

class QtWriter : public ::testing::Test {
protected:
    QString write(const QString& text, const QStringList& fonts = pdf_font_candidates()) {
        write_pdf_qt(path, text, fonts);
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

TEST_F(QtWriter, LinesStartAtTheLeftMarginEightMillimetresApartAndBlankLinesFeedFour) {
    const QString long_line = QStringLiteral("这是一行很长的中文文本，").repeated(8);
    write(QStringLiteral("甲\n乙\n\n \n\u3000\n丙\n") + long_line + QStringLiteral("\n丁"));
    const QList<Row> rows = rows_of(path);
    ASSERT_GE(rows.size(), 6);
    for (const Row& r : rows) EXPECT_NEAR(r.x, 10 * kMm, 1.0) << r.first_word.toStdString();
    EXPECT_NEAR(rows[1].y - rows[0].y, 8 * kMm, 0.1);
    EXPECT_NEAR(rows[2].y - rows[1].y, (8 + 3 * 4) * kMm, 0.1);  // three blank lines
    // The long line wraps into more than one 8 mm line, and the next line follows it.
    const qsizetype wrapped = rows.size() - 4;
    EXPECT_GE(wrapped, 2);
    for (qsizetype i = 3; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i].y - rows[i - 1].y, 8 * kMm, 0.1);
    EXPECT_EQ(without_space(pdf_text(path)),
              without_space(QStringLiteral("甲乙丙") + long_line + QStringLiteral("丁")));
}

TEST_F(QtWriter, PagesBreakFifteenMillimetresAboveTheBottom) {
    // From 10 mm down to 282 mm there is room for 34 lines of 8 mm.
    QStringList lines;
    for (int i = 1; i <= 35; ++i) lines << QStringLiteral("第%1行").arg(i);
    write(lines.mid(0, 34).join(u'\n'));
    EXPECT_EQ(pdf_page_count(path), 1);
    write(lines.join(u'\n'));
    EXPECT_EQ(pdf_page_count(path), 2);
    const QList<Row> rows = rows_of(path);
    ASSERT_EQ(rows.size(), 35);
    EXPECT_EQ(rows[34].page, 2);
    EXPECT_NEAR(rows[34].y, rows[0].y, 0.1);
}

TEST_F(QtWriter, WithoutACjkFontOnlyLatin1IsWritten) {
    write(QStringLiteral("Hello 世界\n中文\nCafé déjà vu"),
          {dir.filePath("missing.ttf"), test::data_path("formats/not-a-font.ttf")});
    const QString got = pdf_text(path);
    EXPECT_EQ(without_space(got), QStringLiteral("HelloCafédéjàvu"));
    const QList<Row> rows = rows_of(path);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NEAR(rows[1].y - rows[0].y, (8 + 4) * kMm, 0.1);  // the all-Chinese line feeds 4 mm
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
        {"folder cannot be created", dir.filePath("plain/sub/out.pdf")},
        {"rename onto a folder", dir.filePath("taken")},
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

TEST_F(QtWriter, ALineOfAnyLengthWrapsAsOneBlock) {
    // Long lines are laid out a slice at a time; the rows must be those of the whole line:
    // full rows, nothing lost or repeated, words never cut where a slice ends.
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
