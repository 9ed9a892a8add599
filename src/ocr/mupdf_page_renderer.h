#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include "formats/pdf/mupdf_document.h"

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

    // The size of page `index` (0-based) in points as it is rendered: its box times its
    // /UserUnit.
    QSizeF page_size(int index) const;

    // Page `index` rendered in RGB without alpha, scaled by `zoom` in both directions, as PNG
    // bytes that record `dpi` as their resolution. A render far smaller than the page at that
    // zoom fails (see check_rendered_page).
    QByteArray render_png(int index, float zoom, int dpi) const;

private:
    MuPdfContext ctx_;  // before doc_: made first, dropped last
    MuPdfDocument doc_;
};

}  // namespace lx
