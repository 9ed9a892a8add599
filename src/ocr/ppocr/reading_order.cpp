#include "ocr/ppocr/reading_order.h"

#include <algorithm>

#include "formats/pdf_layout.h"

namespace lx::ppocr {

namespace {

// How far below a line the next one of its paragraph starts, in the line's heights.
constexpr double kJoinGap = 0.6;
// How much of the narrower line's width two lines of one block share.
constexpr double kJoinOverlap = 0.5;
// Tops of a row's cells lie within this much of a line's height.
constexpr double kRowTop = 0.5;
constexpr int kRowCellLines = 2;

double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

bool ruled_between(const QList<Rule>& rules, const QRectF& above, const QRectF& below) {
    for (const Rule& r : rules) {
        if (r.y > above.center().y() && r.y < below.center().y() &&
            overlap(r.x0, r.x1, above.left(), above.right()) > 0 &&
            overlap(r.x0, r.x1, below.left(), below.right()) > 0) {
            return true;
        }
    }
    return false;
}

struct Block {
    QList<OcrLine> lines;
    QRectF box;
};

LayoutBox layout_box(const QRectF& r) {
    return {r.left(), r.top(), r.right(), r.bottom()};
}

}  // namespace

QList<QList<OcrLine>> in_reading_order(const QList<OcrLine>& lines, const QList<Rule>& rules) {
    QList<OcrLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const OcrLine& a, const OcrLine& b) { return a.box.top() < b.box.top(); });
    // Lines into blocks: each line joins the lowest-ending block it lies close under.
    QList<Block> blocks;
    for (const OcrLine& line : sorted) {
        const double h = line.box.height();
        int best = -1;
        for (int i = 0; i < blocks.size(); ++i) {
            const OcrLine& last = blocks[i].lines.last();
            const double gap = line.box.top() - last.box.bottom();
            const double lh = std::max(h, last.box.height());
            if (gap < -0.3 * lh || gap > kJoinGap * lh) continue;
            const double shared =
                overlap(line.box.left(), line.box.right(), last.box.left(), last.box.right());
            if (shared < kJoinOverlap * std::min(line.box.width(), last.box.width())) continue;
            if (std::abs(h - last.box.height()) > 0.5 * lh) continue;
            if (ruled_between(rules, last.box, line.box)) continue;
            if (best < 0 || last.box.bottom() > blocks[best].lines.last().box.bottom()) best = i;
        }
        if (best < 0) {
            blocks.append({{line}, line.box});
        } else {
            blocks[best].lines.append(line);
            blocks[best].box = blocks[best].box.united(line.box);
        }
    }
    // A table's row: short blocks standing level are read left to right as one.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block& a, const Block& b) { return a.box.left() < b.box.left(); });
    QList<Block> units;
    QList<bool> used(blocks.size(), false);
    for (int i = 0; i < blocks.size(); ++i) {
        if (used[i]) continue;
        Block unit = blocks[i];
        used[i] = true;
        if (blocks[i].lines.size() <= kRowCellLines) {
            const double lh = blocks[i].lines.first().box.height();
            for (int j = i + 1; j < blocks.size(); ++j) {
                if (used[j] || blocks[j].lines.size() > kRowCellLines) continue;
                if (std::abs(blocks[j].box.top() - blocks[i].box.top()) > kRowTop * lh) continue;
                if (blocks[j].box.left() < unit.box.right()) continue;
                unit.lines.append(blocks[j].lines);
                unit.box = unit.box.united(blocks[j].box);
                used[j] = true;
            }
        }
        units.append(unit);
    }
    // Column order of the units, as the PDF text reader orders its blocks.
    QList<LayoutBlock> layout;
    for (qsizetype i = 0; i < units.size(); ++i) {
        LayoutBlock b;
        b.box = layout_box(units[i].box);
        LayoutLine tag;
        tag.text = QString::number(i);
        tag.box = b.box;
        b.lines.append(tag);
        layout.append(b);
    }
    std::stable_sort(layout.begin(), layout.end(), [](const LayoutBlock& a, const LayoutBlock& b) {
        return a.box.y0 < b.box.y0;
    });
    QList<QList<OcrLine>> out;
    for (const LayoutBlock& b : in_column_order(layout)) {
        out.append(units[b.lines.first().text.toInt()].lines);
    }
    return out;
}

}  // namespace lx::ppocr
