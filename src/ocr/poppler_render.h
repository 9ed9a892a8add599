#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace lx {

// Renders page `page` (1-based) of a PDF as a PNG file at `dpi` into `output_folder` with
// Poppler's pdftoppm, taken from `poppler_bin` when given and from the search path
// otherwise. Returns the path of the image written, or an empty list when the page is past
// the document's last page. A PDF that cannot be read, or a pdftoppm that cannot be run,
// throws lx::Error.
QStringList render_pdf_page_to_png(const QString& pdf_path, int dpi, int page,
                                   const QString& output_folder,
                                   const std::optional<QString>& poppler_bin);

// The number of pages Poppler finds in a PDF (pdfinfo's "Pages:"), 0 for a document whose
// page tree it cannot use. A PDF pdfinfo cannot open, or a pdfinfo that cannot be run,
// throws lx::Error.
int pdf_page_count_by_poppler(const QString& pdf_path, const std::optional<QString>& poppler_bin);

// The size in points of each page as pdftoppm lays it out (the media box, without /UserUnit
// or /Rotate), one entry per page of pdfinfo's "Pages:"; an empty size for a page it gives
// none. Fails as pdf_page_count_by_poppler does.
QList<QSizeF> pdf_page_sizes_by_poppler(const QString& pdf_path,
                                        const std::optional<QString>& poppler_bin);

}  // namespace lx
