// The searchable PDF of a page read by PP-OCR: what Poppler, MuPDF and pdf.js find in it, and
// where Poppler finds the words.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>

#include "formats/images/image.h"
#include "ocr/ocr_engine.h"
#include "ocr/ppocr/ppocr_engine.h"
#include "ocr/tesseract_runner.h"
#include "ppocr/ppocr_test_tools.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

// Gives an empty string when node or pdfjs-dist is not installed. The caller then prints a note
// and leaves this reader out.
QString pdfjs_text(const QString& pdf) {
    const QString dir = QStringLiteral(LX_SOURCE_DIR "/tests/pdfjs");
    if (QStandardPaths::findExecutable("node").isEmpty() ||
        !QFileInfo::exists(dir + "/node_modules/pdfjs-dist")) {
        return {};
    }
    return QString::fromUtf8(test::run_tool("node", {dir + "/page_text.mjs", pdf}));
}

TEST(PpocrSearchablePdf, ReadersFindEveryPhraseInItsPlace) {
    ASSERT_TRUE(test::ppocr_models_dir()) << "scripts/install-deps.sh --with-tests";
    ToolPaths tools;
    tools.ppocr_models = test::ppocr_models_dir();
    const QString image = test::data_path("ppocr/skew.png");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    // Writes the PDF and returns the text that was read, which is the reference for the readers
    // below.
    const QString read = ocr_image_to_pdf(tools, image, QStringLiteral("chi_sim+eng"), pdf);
    const QString flat = test::without_space(read);
    ASSERT_GT(flat.size(), 600);

    QStringList phrases;
    // Samples four characters out of every nine. A text of 601 characters gives starts 0, 9, ...
    // 594, that is 67 phrases. White space is already gone, so a phrase may run over a line end
    // and the reader must then give those lines in the same order.
    for (qsizetype at = 0; at + 4 <= flat.size(); at += 9) phrases << flat.mid(at, 4);
    const QString pdfjs = pdfjs_text(pdf);
    if (pdfjs.isEmpty()) std::cout << "[ SKIPPED  ] pdf.js is not installed\n";
    const std::pair<const char*, QString> readers[] = {
        {"pdftotext", test::pdf_text(pdf)},
        {"mutool", QString::fromUtf8(test::run_tool("mutool", {"draw", "-q", "-F", "txt", pdf}))},
        {"pdf.js", pdfjs},
    };
    for (const auto& [reader, text] : readers) {
        if (text.isEmpty()) continue;
        SCOPED_TRACE(reader);
        const QString found = test::without_space(text);
        for (const QString& phrase : phrases) {
            EXPECT_TRUE(found.contains(phrase)) << phrase.toStdString() << "\n"
                                                << text.toStdString();
        }
    }

    // Each word Poppler finds (a run of Chinese is one) lies within a line of the same reading
    // that holds it, and starts and ends where that line's words do.
    const Image img = Image::open_file(image).converted_to_rgb();
    const PackedPixels px = img.packed_pixels();
    cv::Mat bgr;
    cv::cvtColor(
        cv::Mat(img.height(), img.width(), CV_8UC3, const_cast<char*>(px.rows.constData())), bgr,
        cv::COLOR_RGB2BGR);
    // ocr_image_to_pdf returns only text, so the image is read again here to get the boxes of
    // lines and words in pixels.
    ppocr::Engine engine(*test::ppocr_models_dir());
    const ppocr::PageReading reading = engine.read(bgr);
    const QList<test::PdfWord> words = test::pdf_words(pdf);
    ASSERT_GT(words.size(), 20);
    const QString size = test::pdf_page_size(pdf);
    // Takes the "595.28" of "595.28 x 841.89 pts (A4)". An empty field converts to 0, which the
    // next check catches before it is used as a divisor.
    const double page_width = size.section(' ', 0, 0).toDouble();
    ASSERT_GT(page_width, 0) << size.toStdString();
    // Points per pixel, used for both axes. If 2480 pixels span 595.2 points the scale is 0.24,
    // and a word at 120 points lies at pixel 500. Both systems start at the top left, so y is not
    // flipped.
    const double scale = page_width / img.width();
    int outside = 0;
    for (const test::PdfWord& w : words) {
        const QPointF centre((w.x_min + w.x_max) / 2 / scale, (w.y_min + w.y_max) / 2 / scale);
        bool inside = false;
        for (const OcrLine& line : reading.page.lines) {
            if (!line.box.adjusted(-4, -4, 4, 4).contains(centre)) continue;
            // The boxes are grown by 4 pixels and may overlap, so a neighbouring line can hold the
            // centre as well. Its text rules it out.
            if (!test::without_space(test::ocr_line_text(line))
                     .contains(test::without_space(w.text))) {
                continue;
            }
            const double x0 = w.x_min / scale, x1 = w.x_max / scale;
            const auto near = [](double a, double b) { return std::abs(a - b) < 12; };
            bool starts = false, ends = false;
            for (const OcrWord& word : line.words) {
                // The two edges may come from different recognised words, because a run of Chinese
                // that Poppler reports as one word can cover several of them. Each edge may be off
                // by less than 12 pixels.
                starts = starts || near(word.box.left(), x0);
                ends = ends || near(word.box.right(), x1);
            }
            inside = starts && ends;
        }
        if (!inside) {
            ++outside;
            // Not fatal, so one run reports all the misplaced words with their pixel positions.
            ADD_FAILURE() << w.text.toStdString() << " at " << centre.x() << "," << centre.y();
        }
    }
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace lx
