// The text layer of a page from the real Tesseract: its hOCR read back, and the layer's words,
// as Poppler reads them, are those of the same recognition and lie on the recognised boxes.
#include <gtest/gtest.h>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>

#include "common/errors.h"
#include "ocr/hocr_page.h"
#include "ocr/ocr_notes.h"
#include "ocr/ocr_test_tools.h"
#include "ocr/tesseract_runner.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

using lx::OcrPage;
using lx::ToolPaths;
using lx::test::data_path;
using lx::test::read_file;
using lx::test::real_tools;
using lx::test::run_tool;

namespace {

// Lines, angles, baselines and words as Tesseract's hOCR writes them.
TEST(Hocr, ReadsLinesWordsAnglesAndBaselines) {
    const QByteArray hocr = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN"
    "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en"><body>
 <div class='ocr_page' id='page_1' title='image "in.png"; bbox 0 0 130 560; ppageno 0'>
  <div class='ocr_carea' title="bbox 25 21 109 290"><p class='ocr_par' title="bbox 25 21 109 290">
   <span class='ocr_line' title="bbox 25 23 49 259; textangle 90; x_size 44; x_descenders 12">
    <span class='ocrx_word' title='bbox 25 178 49 259; x_wconf 75'>A&amp;B</span>
    <span class='ocrx_word' title='bbox 25 105 49 166; x_wconf 71'><strong>C</strong>D</span>
   </span>
   <span class='ocr_header' title="bbox 10 300 110 340; baseline 0.01 -5; x_size 30">
    <span class='ocrx_word' title='bbox 10 300 110 340'>会议纪要</span>
   </span>
  </p></div>
 </div></body></html>)";
    const OcrPage page = lx::parse_hocr(hocr);
    EXPECT_EQ(page.size, QSizeF(130, 560));
    ASSERT_EQ(page.lines.size(), 2);
    EXPECT_EQ(page.lines[0].angle, 90);
    EXPECT_EQ(page.lines[0].descent, 12);
    EXPECT_EQ(page.lines[0].box, QRectF(25, 23, 24, 236));
    ASSERT_EQ(page.lines[0].words.size(), 2);
    EXPECT_EQ(page.lines[0].words[0].text, QStringLiteral("A&B"));
    EXPECT_EQ(page.lines[0].words[1].text, QStringLiteral("CD"));
    EXPECT_EQ(page.lines[0].words[1].box, QRectF(25, 105, 24, 61));
    EXPECT_EQ(page.lines[1].angle, 0);
    EXPECT_DOUBLE_EQ(page.lines[1].descent, 5 - 0.01 * 50);  // in the middle of the line
    EXPECT_EQ(lx::test::ocr_line_text(page.lines[1]), QStringLiteral("会议纪要"));
    EXPECT_THROW(lx::parse_hocr("<html><body><span class='ocr_line'>"), lx::Error);
}

TEST(Hocr, UnmarkedVerticalLinesGetTheirDirection) {
    struct Case {
        const char* name;
        const char* line;   // bbox of the line
        const char* words;  // spans of its words
        int angle;
    };
    const Case cases[] = {
        {"words one under the other", "25 23 49 259",
         "<span class='ocrx_word' title='bbox 25 23 49 93'>Hello</span>"
         "<span class='ocrx_word' title='bbox 25 105 49 166'>OCR</span>",
         270},
        {"words one above the other", "25 23 49 259",
         "<span class='ocrx_word' title='bbox 25 178 49 259'>Hello</span>"
         "<span class='ocrx_word' title='bbox 25 23 49 93'>OCR</span>",
         90},
        {"one tall word", "25 23 49 93",
         "<span class='ocrx_word' title='bbox 25 23 49 93'>Hi</span>", 270},
        {"one tall letter", "25 23 39 93",
         "<span class='ocrx_word' title='bbox 25 23 39 93'>l</span>", 0},
        {"a wide line", "10 10 300 40",
         "<span class='ocrx_word' title='bbox 10 10 100 40'>Hello</span>"
         "<span class='ocrx_word' title='bbox 120 10 300 40'>World</span>",
         0},
        {"words side by side in a tall box", "10 10 60 200",
         "<span class='ocrx_word' title='bbox 10 10 30 200'>ab</span>"
         "<span class='ocrx_word' title='bbox 40 10 60 200'>cd</span>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray hocr = QByteArray(
                                    "<html><body><div class='ocr_page' title='bbox 0 0 400 600'>"
                                    "<span class='ocr_line' title='bbox ") +
                                c.line + "; x_descenders 5'>" + c.words +
                                "</span></div></body></html>";
        const OcrPage page = lx::parse_hocr(hocr);
        ASSERT_EQ(page.lines.size(), 1);
        EXPECT_EQ(page.lines[0].angle, c.angle);
        EXPECT_DOUBLE_EQ(page.lines[0].descent, 5);  // x_descenders, whichever way it runs
    }
}

using lx::test::PdfWord;

// Whether `found` lies on a run of recognised words of one line that spell it: from the first
// one's left edge to within the last one, and within the line's height (± 2 points).
bool lies_on_recognised_words(const PdfWord& found, const OcrPage& page, double scale) {
    constexpr double kSlack = 2.0;
    for (const lx::OcrLine& line : page.lines) {
        for (qsizetype first = 0; first < line.words.size(); ++first) {
            QString spelled;
            for (qsizetype last = first; last < line.words.size(); ++last) {
                spelled += line.words[last].text.trimmed();
                if (!found.text.startsWith(spelled)) break;
                if (spelled != found.text) continue;
                const QRectF from = line.words[first].box, to = line.words[last].box;
                if (std::abs(found.x_min - from.left() * scale) <= kSlack &&
                    found.x_max <= to.right() * scale + kSlack &&
                    found.x_max >= to.left() * scale - kSlack &&
                    found.y_min >= line.box.top() * scale - kSlack &&
                    found.y_max <= line.box.bottom() * scale + kSlack) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The Chinese memo at 200 DPI: the layer written with the text holds the lines of the hOCR of
// the same image, word for word, each where Tesseract found it.
TEST(TextLayerOcr, TheLayerHoldsTheSameReadingWhereItWasRead) {
    const ToolPaths tools = real_tools();
    QTemporaryDir dir;
    run_tool("pdftoppm", {"-r", "200", "-gray", "-png", "-singlefile", data_path("ocr/zh_scan.pdf"),
                          dir.filePath("page")});
    const QString image = dir.filePath("page.png");
    qputenv("OMP_THREAD_LIMIT", "1");
    run_tool("tesseract",
             {image, dir.filePath("reading"), "-l", "chi_sim+eng", "--dpi", "200", "hocr"});
    const OcrPage page = lx::parse_hocr(read_file(dir.filePath("reading.hocr")));
    ASSERT_GE(page.lines.size(), 8);

    const lx::PdfPageOutput layer{dir.filePath("layer.pdf")};
    const QString text =
        lx::run_tesseract(tools, image, "chi_sim+eng", 200, lx::Orientation::AsIs, nullptr, &layer);
    QStringList lines;
    for (const lx::OcrLine& line : page.lines) {
        if (!lx::test::ocr_line_text(line).isEmpty()) lines << lx::test::ocr_line_text(line);
    }
    const QString raw = QString::fromUtf8(run_tool("pdftotext", {"-raw", layer.path, "-"}));
    EXPECT_EQ(raw.split('\n', Qt::SkipEmptyParts).join('\n').remove('\f').trimmed(),
              lines.join('\n'));
    // The returned text is Tesseract's own of the same reading.
    QString joined = lines.join(QString());
    EXPECT_EQ(joined.remove(' '), QString(text).remove(QRegularExpression("\\s")));

    const double scale = 72.0 / 200;
    const QList<PdfWord> found = lx::test::pdf_words(layer.path);
    ASSERT_GE(found.size(), 20);
    for (const PdfWord& w : found) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_TRUE(lies_on_recognised_words(w, page, scale))
            << w.x_min << " " << w.y_min << " " << w.x_max << " " << w.y_max;
    }
}

// A picture lying on its side, read with orientation detection: its lines run upwards in the
// hOCR, and the layer reads them upright.
TEST(TextLayerOcr, LinesOfATurnedPictureReadUpright) {
    const ToolPaths tools = real_tools();
    QTemporaryDir dir;
    const lx::PdfPageOutput layer{dir.filePath("layer.pdf")};
    lx::run_tesseract(tools, data_path("ocr/turned_90.png"), "chi_sim+eng", std::nullopt,
                      lx::Orientation::Detect, nullptr, &layer);
    const QString read = QString::fromUtf8(run_tool("pdftotext", {layer.path, "-"}));
    EXPECT_TRUE(read.contains(QStringLiteral("光学字符识别测试"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("Hello OCR World"))) << read.toStdString();
}

// The same picture read as it lies, as a picture turned without EXIF is: Tesseract gives its
// lines as tall boxes of words one under the other, with no text angle. The layer lays them
// down the page along their baseline, so the words are found and each box is as tall as the
// word is long.
TEST(TextLayerOcr, VerticalLinesOfAnUnmarkedTurnedPictureLieAlongTheirBaseline) {
    const ToolPaths tools = real_tools();
    QTemporaryDir dir;
    const lx::PdfPageOutput layer{dir.filePath("layer.pdf")};
    lx::run_tesseract(tools, data_path("ocr/turned_90.png"), "chi_sim+eng", 300,
                      lx::Orientation::AsIs, nullptr, &layer);
    const QString read = QString::fromUtf8(run_tool("pdftotext", {layer.path, "-"}));
    EXPECT_TRUE(read.contains(QStringLiteral("Hello OCR World"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("光学字符识别测试"))) << read.toStdString();
    const QList<PdfWord> words = lx::test::pdf_words(layer.path);
    bool hello = false;
    for (const PdfWord& w : words) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_GT(w.y_max - w.y_min, w.x_max - w.x_min);  // every word runs down the page
        hello = hello || w.text == QStringLiteral("Hello");
    }
    EXPECT_TRUE(hello);
}

}  // namespace

namespace {

// A picture larger than one recognition's pixel budget, as a searchable PDF: the page keeps the
// file's own bytes at its full size, the reading of the reduced copy is noted, and its words lie
// where the picture shows them (the OCR's coordinates scaled back to the page).
TEST(TextLayerOcr, WordsOfALargePictureLandWhereItShowsThem) {
    const ToolPaths tools = real_tools();
    QTemporaryDir dir;
    // "OCR TEST 42" eight times its size, in the lower right of a 5000 × 4000 page at 300 dpi.
    const QImage text = QImage(data_path("ocr/format.png"))
                            .convertToFormat(QImage::Format_Grayscale8)
                            .scaled(2080, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage page(5000, 4000, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    const QPoint at(2600, 2400);
    for (int y = 0; y < text.height(); ++y) {
        std::memcpy(page.scanLine(at.y() + y) + at.x(), text.constScanLine(y),
                    size_t(text.width()));
    }
    page.setDotsPerMeterX(qRound(300 / 0.0254));
    page.setDotsPerMeterY(qRound(300 / 0.0254));
    for (const char* format : {"png", "jpg"}) {
        SCOPED_TRACE(format);
        const QString image = dir.filePath(QStringLiteral("big.") + format);
        ASSERT_TRUE(page.save(image, nullptr, 95));
        const QString pdf = dir.filePath(QStringLiteral("big_%1.pdf").arg(format));
        lx::take_ocr_notes();
        const QString read = lx::ocr_image_to_pdf(tools, image, "eng", pdf);
        EXPECT_TRUE(read.contains("TEST")) << read.toStdString();
        const QStringList notes = lx::take_ocr_notes();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes.front().contains(QStringLiteral("5000×4000")))
            << notes.front().toStdString();
        EXPECT_EQ(lx::test::pdf_page_size(pdf).section(' ', 0, 2), QStringLiteral("1200 x 960"));
        // The page's picture is the file's own, at its full size.
        const QString images = QString::fromUtf8(run_tool("pdfimages", {"-list", pdf}));
        EXPECT_TRUE(images.contains(QRegularExpression("\\b5000\\s+4000\\b")))
            << images.toStdString();
        const double pt = 72.0 / 300;
        const QRectF shown(at.x() * pt, at.y() * pt, text.width() * pt, text.height() * pt);
        const QRectF around = shown.adjusted(-10, -10, 10, 10);
        int inside = 0;
        for (const PdfWord& w : lx::test::pdf_words(pdf)) {
            SCOPED_TRACE(w.text.toStdString());
            EXPECT_TRUE(
                around.contains(QRectF(QPointF(w.x_min, w.y_min), QPointF(w.x_max, w.y_max))))
                << w.x_min << " " << w.y_min << " " << w.x_max << " " << w.y_max;
            ++inside;
        }
        EXPECT_GE(inside, 3);
    }
}

}  // namespace
