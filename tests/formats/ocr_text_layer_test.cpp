// The invisible text layer made from recognised word boxes, read back by Poppler and MuPDF:
// lines in order, CJK words unspaced, each word where its box is, nothing visible.
#include "formats/pdf/ocr_text_layer.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/pdf_probe.h"
#include "support/test_support.h"

using lx::OcrLine;
using lx::OcrPage;
using lx::OcrWord;
using lx::test::read_file;
using lx::test::run_tool;

namespace {

OcrLine line_of(const QList<OcrWord>& words, int angle = 0, double descent = 6) {
    OcrLine line;
    for (const OcrWord& w : words) line.box = line.box.united(w.box);
    line.angle = angle;
    line.descent = descent;
    line.words = words;
    return line;
}

OcrWord word(const char* text, double left, double top, double right, double bottom) {
    return {QString::fromUtf8(text), QRectF(QPointF(left, top), QPointF(right, bottom))};
}

TEST(OcrTextLayer, OnlyCjkNeighboursGoUnspaced) {
    struct Case {
        QStringList words;
        const char* text;
    };
    const Case cases[] = {
        {{"会议", "纪要"}, "会议纪要"},
        {{"budget", "report"}, "budget report"},
        {{"预算", "report"}, "预算 report"},
        {{"1234", "万元"}, "1234 万元"},
        {{"整理，", "预算"}, "整理，预算"},  // full-width punctuation is CJK
        {{"かな", "カナ", "漢字"}, "かなカナ漢字"},
        {{"한국", "어"}, "한국 어"},  // Korean is written with spaces
        {{"问", ":", "何时"}, "问 : 何时"},
        {{" ", "a", ""}, "a"},
    };
    // Each case one line of a layer, words 30 pixels a character wide and 20 apart, as a
    // reader takes it out of the written page.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("line.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join('|').toStdString());
        QList<OcrWord> words;
        double left = 20;
        for (const QString& w : c.words) {
            const double right = left + 30 * std::max<qsizetype>(w.size(), 1);
            words.append({w, QRectF(QPointF(left, 40), QPointF(right, 80))});
            left = right + 20;
        }
        OcrPage page;
        page.size = QSizeF(1000, 120);
        page.lines = {line_of(words)};
        lx::write_ocr_text_layer(page, 144, pdf);
        EXPECT_EQ(lx::test::pdf_text(pdf).remove('\f').trimmed(), QString::fromUtf8(c.text));
    }
}

using lx::test::PdfWord;

// A page of 800 x 600 pixels at 144 dpi (half a point a pixel): two lines across, one line
// running upwards as on a picture turned a quarter to the left.
TEST(OcrTextLayer, ReadersFindEachLineWhereItsWordsAre) {
    OcrPage page;
    page.size = QSizeF(800, 600);
    page.lines = {
        line_of({word("会议", 100, 100, 160, 140), word("纪要", 166, 100, 220, 140),
                 word("budget", 240, 102, 330, 140), word("report", 345, 100, 440, 146)}),
        line_of({word("预算报告", 100, 200, 230, 240), word("2024", 250, 200, 300, 240),
                 word("年", 302, 200, 330, 240)}),
        line_of({word("Hello", 600, 400, 640, 500), word("World", 600, 290, 640, 390)}, 90),
    };
    QTemporaryDir dir;
    const QString pdf = dir.filePath("layer.pdf");
    lx::write_ocr_text_layer(page, 144, pdf);

    const QString poppler = QString::fromUtf8(run_tool("pdftotext", {pdf, "-"}));
    const QString mupdf = QString::fromUtf8(run_tool("mutool", {"draw", "-q", "-F", "txt", pdf}));
    for (const QString& text : {poppler, mupdf}) {
        SCOPED_TRACE(text.toStdString());
        for (const char* line : {"会议纪要 budget report", "预算报告 2024 年", "Hello World"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
        }
        EXPECT_LT(text.indexOf("会议"), text.indexOf("预算"));
    }
    // Page size in points, and the words' extents: x from the boxes, y from the line's box
    // down to its baseline (6 pixels above the bottom).
    EXPECT_TRUE(QString::fromUtf8(run_tool("pdfinfo", {pdf})).contains("400 x 300 pts"));
    struct Expected {
        const char* text;
        double x_min, x_max, y_min, y_max;
    };
    const Expected expected[] = {
        {"会议纪要", 50, 110, 50, 70},
        {"budget", 120, 165, 50, 70},
        {"report", 172.5, 220, 50, 70},
        {"预算报告", 50, 115, 100, 117},
        // "2024" is 1 point from "年": it ends a quarter of the size (17) before, so that
        // readers see the space.
        {"2024", 125, 146.75, 100, 117},
        {"年", 151, 165, 100, 117},
    };
    const QList<PdfWord> found = lx::test::pdf_words(pdf);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        const auto it = std::find_if(found.begin(), found.end(), [&](const PdfWord& w) {
            return w.text == QString::fromUtf8(e.text);
        });
        ASSERT_NE(it, found.end());
        EXPECT_NEAR(it->x_min, e.x_min, 0.5);
        EXPECT_NEAR(it->x_max, e.x_max, 0.5);
        EXPECT_NEAR(it->y_min, e.y_min, 0.5);
        EXPECT_NEAR(it->y_max, e.y_max, 0.5);
    }
    // The upward line lies in its box: "Hello" below "World".
    const auto hello = std::find_if(found.begin(), found.end(),
                                    [](const PdfWord& w) { return w.text == "Hello"; });
    ASSERT_NE(hello, found.end());
    EXPECT_NEAR(hello->y_max, 250, 0.5);
    EXPECT_NEAR(hello->y_min, 200, 0.5);
    EXPECT_GE(hello->x_min, 300 - 0.5);
    EXPECT_LE(hello->x_max, 320 + 0.5);

    // One font, embedded, Identity-H with a ToUnicode map, and nothing drawn.
    const QStringList fonts =
        QString::fromUtf8(run_tool("pdffonts", {pdf})).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_TRUE(
        fonts[0].contains(QRegularExpression("GlyphLessFont +CID TrueType +Identity-H +yes "
                                             "+no +yes")))
        << fonts[0].toStdString();
    run_tool("pdftoppm", {"-gray", "-r", "36", "-singlefile", pdf, dir.filePath("look")});
    const QByteArray look = read_file(dir.filePath("look.pgm"));
    ASSERT_GT(look.size(), 100);
    const QByteArray pixels = look.right(200 * 150);
    EXPECT_EQ(pixels.count(char(255)), pixels.size()) << "the layer draws something";
}

}  // namespace
