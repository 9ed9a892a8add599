#pragma once

#include <QString>
#include <functional>
#include <utility>

#include "common/paragraphs.h"
#include "common/stop_flag.h"
#include "common/tool_paths.h"

namespace lx {

// What a route needs besides its arguments: where its log lines go, the stop flag it hands to
// page and picture loops, and where the outside programs are.
struct RouteContext {
    explicit RouteContext(std::function<void(const QString& line)> sink,
                          const StopFlag* stop = nullptr, ToolPaths paths = {})
        : log_sink(std::move(sink)), stop_evt(stop), tools(std::move(paths)) {}

    std::function<void(const QString& line)> log_sink;
    const StopFlag* stop_evt = nullptr;
    ToolPaths tools;
    int ocr_jobs = 1;  // pages recognised at once
    // Called before the k-th of `count` pages of a PDF's OCR is waited for.
    std::function<void(int k, int count)> on_ocr_page;
    void log(const QString& line) const {
        if (log_sink) log_sink(line);
    }
};

// What became of one source. Stopped: the stop flag cut the file short; what was read is
// written under "{base}（未完成）.{ext}" and the file counts as neither done nor failed.
enum class RouteResult { Converted, Skipped, Stopped };

// Each route converts one source to one target format; an lx::Error: the file failed.
RouteResult convert_to_txt(const RouteContext& ctx, const QString& src, const QString& ext,
                           const QString& out_dir, const QString& base, const QString& lang,
                           int dpi, bool force_ocr, bool extract_imgs);
RouteResult convert_to_docx(const RouteContext& ctx, const QString& src, const QString& ext,
                            const QString& out_dir, const QString& base, const QString& lang,
                            int dpi, bool force_ocr);
// A PDF source that lacks a text layer on some pages (or any PDF when OCR is forced) becomes a
// searchable PDF: the same pages with an invisible OCR text layer on those pages; a PDF with
// text on every page is skipped.
RouteResult convert_to_pdf(const RouteContext& ctx, const QString& src, const QString& ext,
                           const QString& out_dir, const QString& base, const QString& lang,
                           int dpi, bool force_ocr);

// The text of a PDF and how far the reading went.
struct PdfTextResult {
    QString text;
    bool stopped = false;
    int pages_done = 0;
    int page_count = 0;
    QList<Paragraph> paragraphs;  // the same text as paragraphs and headings, for a DOCX
};

// The text of a PDF: layout extractor, the MuPDF extractor only when the first fails, then OCR
// (MuPDF, Poppler only when the first fails) when forced or when the text is blank; in a PDF
// with text, the blank pages that paint an image are OCR'd in place. Logs the pages that
// could not be read and what went through OCR.
PdfTextResult acquire_pdf_text(const RouteContext& ctx, const QString& src, const QString& lang,
                               int dpi, bool force_ocr);

}  // namespace lx
