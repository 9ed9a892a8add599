#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "common/page_texts.h"
#include "common/stop_flag.h"
#include "common/tool_paths.h"
#include "ocr/ocr_queue.h"
#include "ocr/tesseract_runner.h"

namespace lx {

class PagePrefetch;

// What the page loops take besides the document: the tools, how many pages are recognised at
// once (pages are still taken in order, so the result never depends on it), and who hears
// which page is being waited for. A plain value made in one expression ({.tools = …,
// .jobs = …}); {.tools = t} is a one-job run.
struct OcrRun {
    ToolPaths tools;
    int jobs = 1;
    // Called before the k-th (1-based) of the `count` pages to recognise is waited for.
    std::function<void(int k, int count)> on_page = {};
    // Called when page `number` is too large to render at the run's resolution within the
    // pixel cap (see fitting_render_dpi) and is rendered and recognised at `dpi` instead.
    std::function<void(int number, int dpi)> on_page_reduced = {};
    // When set, each page read also leaves its invisible text layer (a one-page PDF of the
    // rendered size, see PdfPageOutput) in this folder, at text_layer_path().
    QString text_layer_folder = {};
    // The batch's queue across files (MuPDF path, whole-file OCR): the loop adopts the pages
    // started ahead for its PDF, and lends its free slots to the PDFs after it.
    PagePrefetch* prefetch = nullptr;
};

// The recognition of one page rendered by MuPDF (its PNG bytes at `dpi`), as the page loop
// queues it.
OrderedOcrQueue::Task mupdf_page_task(QByteArray png, const ToolPaths& tools, const QString& lang,
                                      int dpi, std::optional<PdfPageOutput> layer);

// Where a run with a text layer folder keeps page `number`'s text layer.
QString text_layer_path(const QString& folder, int number);

// The DPI setting of a call from outside a batch: absent or 0 gives the default, anything below
// 72 gives 72 (a batch's plan has already decided its DPI in 72–1200, which this keeps). Each
// page then gets page_ocr_dpi (page_ocr_dpi.h) of it: finer for a small page, coarser past the
// pixel caps.
int effective_ocr_dpi(std::optional<int> dpi);

// OCR of a PDF, page by page. A page that cannot be rendered (an empty or tiny render
// included), is too large even at 1 DPI, or that Tesseract fails on is
// kept empty with the reason, and the other pages are still read; when every page tried
// failed, the call fails with the first page's error. A stop request, tested before each
// page, ends the loop and returns what the pages done so far gave (marked stopped).
// `only` limits the work to those 1-based page numbers; empty means every page.

// Pages rendered by MuPDF in memory.
PageTexts ocr_pdf_pages_by_mupdf(const OcrRun& run, const QString& pdf_path, const QString& lang,
                                 std::optional<int> dpi, const StopFlag* stop_evt = nullptr,
                                 const QList<int>& only = {});

// Pages rendered by Poppler's pdftoppm, one file at a time in a scratch folder; the page
// count comes from pdfinfo. A PDF Poppler cannot read fails the call.
PageTexts ocr_pdf_pages_by_poppler(const OcrRun& run, const QString& pdf_path, const QString& lang,
                                   std::optional<int> dpi, const StopFlag* stop_evt = nullptr,
                                   const QList<int>& only = {});

}  // namespace lx
