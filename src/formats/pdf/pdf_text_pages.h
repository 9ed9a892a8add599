#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "common/page_texts.h"
#include "common/stop_flag.h"

// The page readers behind pdf_text.h, one per library, each in its own source file.
namespace lx {

// Called with the 0-based page index at the moment the stop flag is about to be tested for
// that page: after the page is analysed (layout reader) or before it is loaded (MuPDF reader).
// Lets a caller follow the pages; tests use it to stop in the middle of a document.
using PdfPageHook = std::function<void(int page_index)>;

// The text of each page kept, in page order, empty texts included, with the page's paragraphs
// and headings (pdf_paragraphs.h). A page that cannot be
// loaded or analysed is kept with an empty text and the reason; the other pages are still
// read. Each page is read once, also when the page tree reaches it twice.
PageTexts read_pdf_pages_by_layout(const QString& pdf_path, const StopFlag* stop_evt,
                                   const PdfPageHook& on_page = {});
// The page model's text (pdf_rich_document.h): lines in column order, table rows on one line
// with tab-separated cells; the flag is tested before each page is loaded.
PageTexts read_pdf_pages_by_model(const QString& pdf_path, const StopFlag* stop_evt,
                                  const PdfPageHook& on_page = {});
PageTexts read_pdf_pages_by_mupdf(const QString& pdf_path, const StopFlag* stop_evt,
                                  const PdfPageHook& on_page = {});

}  // namespace lx
