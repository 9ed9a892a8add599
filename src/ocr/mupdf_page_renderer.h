#pragma once

#include <QByteArray>
#include <QString>

#include "formats/mupdf_document.h"

namespace lx {

// One PDF opened with MuPDF for rendering its pages as PNG images in memory. The context
// belongs to the thread that made the object. Opening and failures are those of
// MuPdfDocument: readable lx::Error messages, nothing printed by MuPDF.
class MupdfPageRenderer {
public:
    // Fails for a file that is not a PDF, is damaged beyond repair, or needs a password.
    explicit MupdfPageRenderer(const QString& pdf_path);

    // Pages that can be rendered, and the other numbers of the document (see MuPdfDocument).
    int page_count() const { return doc_.page_count(); }
    int page_number(int index) const { return doc_.page_number(index); }
    int numbered_pages() const { return doc_.numbered_pages(); }
    const QList<PageText>& missing_pages() const { return doc_.missing_pages(); }

    // Page `index` (0-based) rendered in RGB without alpha, scaled by `zoom` in both
    // directions, as PNG bytes that record `dpi` as their resolution.
    QByteArray render_png(int index, float zoom, int dpi) const;

private:
    MuPdfContext ctx_;  // before doc_: made first, dropped last
    MuPdfDocument doc_;
};

}  // namespace lx
