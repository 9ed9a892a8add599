#pragma once

#include <QList>
#include <QString>

#include "formats/pdf/ocr_text_layer.h"

// What real PDF readers (poppler-utils) see in a written file.
namespace lx::test {

struct PdfWord {
    int page = 0;                                       // 1-based
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points, origin top-left
    QString text;
};

// pdftotext's plain text (UTF-8), with its page-end form feeds.
QString pdf_text(const QString& pdf);
// Every word with its box, from pdftotext -bbox.
QList<PdfWord> pdf_words(const QString& pdf);
// pdfinfo's page count; -1 when the file cannot be read.
int pdf_page_count(const QString& pdf);
// pdfinfo's "Page size" line of the first page, such as "595.28 x 841.89 pts (A4)".
QString pdf_page_size(const QString& pdf);

struct PdfFont {
    QString name, type;
    bool embedded = false, subset = false;
};
QList<PdfFont> pdf_fonts(const QString& pdf);

// A recognised line as a reader takes it out of the invisible text layer written for it: its
// words with no space between CJK neighbours (joined_without_space), one between all others.
QString ocr_line_text(const OcrLine& line);

// Text with all white space removed, for comparisons that ignore layout.
QString without_space(const QString& s);

}  // namespace lx::test
