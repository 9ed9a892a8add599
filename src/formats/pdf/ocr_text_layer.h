#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace lx {

// One recognised word: its text and its box in the image's pixels (origin at the top left).
struct OcrWord {
    QString text;
    QRectF box;
};

// One line of words in reading order. angle: the way the text runs, counter-clockwise in
// degrees (0, 90, 180 or 270), as Tesseract reports lines of a picture lying turned. descent:
// how far the baseline lies inside the box from the edge under the letters, in pixels.
struct OcrLine {
    QRectF box;
    int angle = 0;
    double descent = 0;
    QList<OcrWord> words;
};

// What one recognition read on an image: its size in pixels and the lines in Tesseract's
// reading order (block, paragraph, line).
struct OcrPage {
    QSizeF size;
    QList<OcrLine> lines;
};

// Whether no space goes between two words: the letter before and the one after are both
// Chinese, Japanese or full-width (Han, kana, CJK punctuation), which are written unspaced.
bool joined_without_space(const QString& before, const QString& after);

// The content stream of the invisible text of a page `page_height` points high, the image's
// pixels scaled by `scale` points: one text object per line, in reading order, each word put
// at its box and stretched to its width (a run of unspaced words fills the gaps between
// them), rendering mode 3, the font named /F1 at the size of the line above its baseline.
QByteArray ocr_text_layer_content(const OcrPage& page, double scale, double page_height);

// Writes a one-page PDF at `path` (exactly there, nothing else): a page of the image's size
// at `dpi` (72 when 0 or less) holding only its words as invisible text, in the glyphless
// font (Identity-H, every code its own UTF-16 character through the ToUnicode map). Characters
// outside the Basic Multilingual Plane are written as U+FFFD. Throws lx::Error when it cannot
// be written.
void write_ocr_text_layer(const OcrPage& page, double dpi, const QString& path);

}  // namespace lx
