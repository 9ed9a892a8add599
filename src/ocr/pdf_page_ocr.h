#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "common/page_texts.h"
#include "common/stop_flag.h"

namespace lx {

// The resolution pages are rendered at and Tesseract is told: absent or 0 gives 200, and
// anything below 72 gives 72. There is no upper limit.
int effective_ocr_dpi(std::optional<int> dpi);


// OCR of a whole PDF, page by page, with pages rendered by MuPDF in memory. Any failure,
// Tesseract's on any page included, fails the whole call. A stop request, tested before each
// page, ends the loop and returns what the pages done so far gave.
QString ocr_pdf_by_mupdf(const QString& pdf_path, const QString& lang, std::optional<int> dpi,
                         const StopFlag* stop_evt = nullptr);

// The same with pages rendered by Poppler's pdftoppm, one file at a time in a scratch folder.
// A page that Tesseract fails on is left empty; a PDF Poppler cannot read fails the call.
QString ocr_pdf_by_poppler(const QString& pdf_path, const QString& lang, std::optional<int> dpi,
                           const StopFlag* stop_evt = nullptr);

}  // namespace lx
