#pragma once

#include <QList>
#include <QRectF>

#include "formats/ocr_text_layer.h"

namespace lx::ppocr {

// A horizontal ruling line of the page (a table's border), in the lines' pixels.
struct Rule {
    double y = 0;
    double x0 = 0;
    double x1 = 0;
};

// Lines of an upright page in reading order, in blocks: each block's lines are read top to
// bottom, the blocks in column order (every column of a multi-column page top to bottom before
// the next, see in_column_order), and the cells of a table's row left to right before the next
// row. A line joins the block above it when it lies close under it, shares most of its width
// and no ruling line parts them; blocks whose tops stand level and hold at most two lines each
// (a table's row) are read as one row.
QList<QList<OcrLine>> in_reading_order(const QList<OcrLine>& lines, const QList<Rule>& rules);

}  // namespace lx::ppocr
