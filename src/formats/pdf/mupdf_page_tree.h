#pragma once

#include <QList>
#include <optional>

#include "common/page_texts.h"
#include "formats/pdf/mupdf_document.h"

namespace lx {

// The page tree of a PDF as MuPDF will walk it. `numbers` holds the 1-based page number of
// each page MuPDF can load, in order; `missing` the entries of the tree that hold no page
// object (a reference to nothing, or to something that is not a dictionary), with the reason.
struct PageTreeLayout {
    QList<int> numbers;
    QList<PageText> missing;
    int slots() const { return static_cast<int>(numbers.size() + missing.size()); }
};

// Walks the page tree once, each node and page at most once. When the tree is damaged (a
// /Count that does not match the pages it holds, a /Kids cycle, a page reached twice, an
// entry that is no page), it is rebuilt in memory as one flat list of its pages, each page
// taking over the attributes it inherited, so that page lookups by number reach every page
// exactly once. The file is not changed. Nothing when the document has no tree to walk (no
// /Pages dictionary with /Kids): MuPDF's own count then stands. Throws lx::Error with `what`
// when MuPDF fails.
std::optional<PageTreeLayout> repair_page_tree(fz_context* ctx, pdf_document* pdf,
                                               const QString& what);

}  // namespace lx
