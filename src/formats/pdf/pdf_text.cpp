/*
 * Joins the page texts read by MuPDF into one string for the caller.
 */
#include "formats/pdf/pdf_text.h"

#include "formats/pdf/pdf_text_pages.h"

namespace lx {

QString extract_pdf_text_by_mupdf(const QString& pdf_path, const StopFlag* stop_evt) {
    return read_pdf_pages_by_mupdf(pdf_path, stop_evt).joined();
}

}  // namespace lx
