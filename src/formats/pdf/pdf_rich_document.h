#pragma once

#include <QHash>
#include <QList>

#include "common/paragraphs.h"
#include "common/rich_document.h"
#include "formats/pdf/pdf_page_model.h"

// A Word document rebuilt from the page models of a PDF: tables from the ruling lines,
// pictures in place, runs of bold, italic, size, underline and colour, headings by size rank
// and weight, paragraphs joined by the line pitch measured around them (within a column,
// across columns and pages), and the lines repeated at the top and bottom of the pages as the
// running header and footer, page numbers as fields.
namespace lx {

// `ocr_pages`: paragraphs read by OCR for a page (by number), taking the place of its text.
RichDocument rich_document_from_pages(const QList<PdfPageModel>& pages,
                                      const QHash<int, QList<Paragraph>>& ocr_pages = {});

// A page of OCR's invisible text (the one-page layer of a recognition): each line's
// characters take the line's size, and lines within 12 % of the page's usual size take that
// size, so that the words Tesseract measured a little apart make neither runs nor paragraphs.
void even_out_ocr_sizes(PdfPageModel& page);

// The plain text of a document: one line per paragraph, a table row per line with its cells
// separated by tabs, blank lines between blocks left out.
QString rich_document_text(const RichDocument& doc);

// One page as text: its lines in column order, one per line, each table row on one line with
// its cells separated by tabs.
QString page_model_text(const PdfPageModel& page);

// Whether the body holds any text.
bool has_body_text(const RichDocument& doc);

}  // namespace lx
