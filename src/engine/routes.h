#pragma once

#include <QString>

#include "common/stop_flag.h"
#include "engine/message_queue.h"

namespace lx {

// What a route needs besides its arguments: where its log lines go and the stop flag it
// hands to page and picture loops.
struct RouteContext {
    MessageQueue& queue;
    const StopFlag* stop_evt = nullptr;
    void log(const QString& line) const;
};

// Each route converts one source to one target format. true: an output file was written;
// false: the source was skipped; an lx::Error: the file failed.
bool _convert_to_txt(const RouteContext& ctx, const QString& src, const QString& ext,
                     const QString& out_dir, const QString& base, const QString& lang, int dpi,
                     bool force_ocr, bool extract_imgs);
bool _convert_to_docx(const RouteContext& ctx, const QString& src, const QString& ext,
                      const QString& out_dir, const QString& base, const QString& lang, int dpi,
                      bool force_ocr);
bool _convert_to_pdf(const RouteContext& ctx, const QString& src, const QString& ext,
                     const QString& out_dir, const QString& base);

// The text of a PDF: layout extractor, the MuPDF extractor only when the first fails, then OCR
// (MuPDF, Poppler only when the first fails) when forced or when the text is blank.
QString acquire_pdf_text(const RouteContext& ctx, const QString& src, const QString& lang, int dpi,
                         bool force_ocr);

}  // namespace lx
