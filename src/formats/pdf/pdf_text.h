#pragma once

#include <QString>

#include "common/stop_flag.h"

namespace lx {

// The text layer of a PDF, without OCR. Pages without text are dropped and the others are
// joined with two LFs; a PDF without any text gives an empty text. When the stop flag is set
// the call returns the text of the pages finished so far (a stop is no failure). A file that
// cannot be read (not a PDF, empty, damaged, locked by a password) fails with an lx::Error
// whose message says why. Each call owns its library objects, so any thread may call.

// Poppler's layout analysis: a page's text is its text blocks in reading order (on a page of
// columns, each column top to bottom before the next), each line ending with one LF. The flag
// is tested after each page is analysed.
QString extract_pdf_text_by_layout(const QString& pdf_path, const StopFlag* stop_evt = nullptr);

// MuPDF's plain text of each page (as `mutool draw -F txt` prints it, without the page
// separator). The flag is tested before each page is loaded.
QString extract_pdf_text_by_mupdf(const QString& pdf_path, const StopFlag* stop_evt = nullptr);

}  // namespace lx
