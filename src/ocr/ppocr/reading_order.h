#pragma once

#include <QList>
#include <QPointF>

namespace lx::ppocr {

// A horizontal ruling line of the page (a table's border), in the lines' pixels.
struct Rule {
    double y = 0;
    double x0 = 0;
    double x1 = 0;
};

// Where one line of text lies: the middle of its left and right ends and the height of its
// letters. Lines of a skewed scan or a photo slope; their boxes upright would overlap.
struct LineShape {
    QPointF left;
    QPointF right;
    double height = 0;
};

// The lines of an upright page (any slope) in reading order, as blocks of line indices: each
// block's lines top to bottom, the blocks in column order (every column of a multi-column page
// top to bottom before the next, see in_column_order), and the cells of a table's row left to
// right before the next row. A line joins the block above it when it lies close under it, shares
// most of its width and no ruling line parts them; blocks whose tops stand level and that hold at
// most two lines each (a table's row) are read as one row.
QList<QList<int>> in_reading_order(const QList<LineShape>& lines, const QList<Rule>& rules);

}  // namespace lx::ppocr
