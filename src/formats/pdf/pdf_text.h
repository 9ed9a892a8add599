#pragma once

#include <QString>

#include "common/stop_flag.h"

namespace lx {

// MuPDF's plain text of a PDF's text layer, without OCR (as `mutool draw -F txt` prints each
// page, without the page separator): read_pdf_pages_by_mupdf (pdf_text_pages.h) joined. Pages
// without text are dropped and the others are joined with two LFs; a PDF without any text gives
// an empty text. When the stop flag is set the call returns the text of the pages finished so
// far (a stop is no failure); it is tested before each page is loaded. A file that cannot be
// read (not a PDF, empty, damaged, locked by a password) fails with an lx::Error whose message
// says why. Each call owns its library objects, so any thread may call.
QString extract_pdf_text_by_mupdf(const QString& pdf_path, const StopFlag* stop_evt = nullptr);

}  // namespace lx
