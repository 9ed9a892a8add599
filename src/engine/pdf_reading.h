#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "common/page_texts.h"
#include "common/paragraphs.h"
#include "common/rich_document.h"
#include "engine/routes.h"

// How the routes read a PDF: which reader, which pages go through OCR, and what is logged.
namespace lx {

// The text of a PDF and how far the reading went.
struct PdfTextResult {
    QString text;
    bool stopped = false;
    int pages_done = 0;
    int page_count = 0;
    QList<Paragraph> paragraphs;  // the same text as paragraphs and headings, for a DOCX
    QString ocr_engine;           // "tesseract" when pages went through OCR, else empty
    // The document as Word should show it (tables, pictures, runs, header and footer), when
    // it was read for a DOCX.
    std::optional<RichDocument> rich;
};

// The text of a PDF: layout extractor, the MuPDF extractor only when the first fails, then OCR
// (MuPDF, Poppler only when the first fails) when forced or when the text is blank; in a PDF
// with text, the blank pages that paint an image are OCR'd in place. Logs the pages that
// could not be read and what went through OCR. OCR with a language that has no data fails
// the file with ctx.missing_language.
PdfTextResult acquire_pdf_text(const RouteContext& ctx, const QString& src);

// The PDF as a Word document, read once per page by MuPDF (pdf_rich_document.h): the pages
// without text that paint an image go through OCR in place, a PDF without any text through OCR
// as a whole; a PDF whose OCR finds no text either keeps its pictures, with a warning. A file
// MuPDF cannot open is read as acquire_pdf_text reads it, as paragraphs.
PdfTextResult acquire_pdf_document(const RouteContext& ctx, const QString& src);

// The pages of a PDF that lack a text layer, as the text routes decide it: every page when
// OCR is forced or when the whole text is blank, else the blank pages that paint an image.
// Empty when there is nothing to OCR; stopped when the stop flag cut the reading short.
struct PagesToOcr {
    bool all = false;
    QList<int> numbers;
    bool stopped = false;
    int page_count = 0;  // as the text reading found it; 0 when OCR is forced
};
PagesToOcr pages_without_text(const RouteContext& ctx, const QString& src);

// OCR of a PDF's pages (all, or `only` of its page_count pages): MuPDF renders them, Poppler
// when MuPDF fails. With a text layer folder, each page read also leaves its text layer there.
PageTexts ocr_pdf_pages(const RouteContext& ctx, const QString& src, const QList<int>& only = {},
                        int page_count = 0, const QString& text_layer_folder = {});

// "[WARN] {name} 第 n 页无法读取：{why}" for each page that could not be read.
void log_unreadable_pages(const RouteContext& ctx, const QString& name, const PageTexts& pages);

}  // namespace lx
