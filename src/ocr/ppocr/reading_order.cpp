#include "ocr/ppocr/reading_order.h"

#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_layout.h"

namespace lx::ppocr {

namespace {

// The next line of a paragraph lies this far below the one above, centre to centre, in the
// letters' heights at most (single-spaced Chinese text: about 1.4).
constexpr double kJoinPitch = 1.65;
// How much of the narrower line's width two lines of one block share.
constexpr double kJoinOverlap = 0.5;
// Tops of a row's cells lie within this much of a line's height.
constexpr double kRowTop = 0.5;
constexpr int kRowCellLines = 2;

double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// A line turned level by the page's skew: its ends, centre height and the box it fills.
struct Level {
    double x0 = 0, x1 = 0;
    double y0 = 0, y1 = 0;  // centre-line height at the ends
    double h = 0;
    double y_at(double x) const {
        if (x1 - x0 < 1e-6) return (y0 + y1) / 2;
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    double mid() const { return (y0 + y1) / 2; }
    QRectF box() const {
        return QRectF(QPointF(x0, std::min(y0, y1) - h / 2), QPointF(x1, std::max(y0, y1) + h / 2));
    }
};

bool ruled_between(const QList<Rule>& rules, const Level& above, const Level& below) {
    for (const Rule& r : rules) {
        const double xm = (std::max(above.x0, below.x0) + std::min(above.x1, below.x1)) / 2;
        if (r.y > above.y_at(xm) && r.y < below.y_at(xm) &&
            overlap(r.x0, r.x1, above.x0, above.x1) > 0 &&
            overlap(r.x0, r.x1, below.x0, below.x1) > 0) {
            return true;
        }
    }
    return false;
}

struct Block {
    QList<int> lines;
    QRectF box;
};

}  // namespace

QList<QList<int>> in_reading_order(const QList<LineShape>& shapes, const QList<Rule>& rules_in) {
    // Level the page by its lines' median slope (a skewed scan), about its origin.
    std::vector<double> slopes;
    for (const LineShape& s : shapes) {
        const double dx = s.right.x() - s.left.x();
        if (dx > 2 * s.height) slopes.push_back(std::atan2(s.right.y() - s.left.y(), dx));
    }
    double skew = 0;
    if (!slopes.empty()) {
        std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
        skew = slopes[slopes.size() / 2];
    }
    QTransform level;
    level.rotateRadians(-skew);
    QList<Level> lines;
    for (const LineShape& s : shapes) {
        const QPointF a = level.map(s.left), b = level.map(s.right);
        lines.append({std::min(a.x(), b.x()), std::max(a.x(), b.x()),
                      a.x() <= b.x() ? a.y() : b.y(), a.x() <= b.x() ? b.y() : a.y(), s.height});
    }
    QList<Rule> rules;
    for (const Rule& r : rules_in) {
        const QPointF a = level.map(QPointF(r.x0, r.y)), b = level.map(QPointF(r.x1, r.y));
        rules.append({(a.y() + b.y()) / 2, std::min(a.x(), b.x()), std::max(a.x(), b.x())});
    }

    QList<int> order;
    for (int i = 0; i < lines.size(); ++i) order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lines[a].mid() < lines[b].mid(); });
    // Lines into blocks: each line joins the lowest block whose last line it lies close under.
    QList<Block> blocks;
    for (const int i : order) {
        const Level& line = lines[i];
        int best = -1;
        double best_y = 0;
        for (int b = 0; b < blocks.size(); ++b) {
            const Level& last = lines[blocks[b].lines.last()];
            const double shared = overlap(line.x0, line.x1, last.x0, last.x1);
            if (shared < kJoinOverlap * std::min(line.x1 - line.x0, last.x1 - last.x0)) continue;
            const double xm = (std::max(line.x0, last.x0) + std::min(line.x1, last.x1)) / 2;
            const double h = std::max(line.h, last.h);
            const double pitch = line.y_at(xm) - last.y_at(xm);
            if (pitch <= 0.5 * h || pitch > kJoinPitch * h) continue;
            if (std::abs(line.h - last.h) > 0.5 * h) continue;
            if (ruled_between(rules, last, line)) continue;
            if (best < 0 || last.y_at(xm) > best_y) {
                best = b;
                best_y = last.y_at(xm);
            }
        }
        if (best < 0) {
            blocks.append({{i}, line.box()});
        } else {
            blocks[best].lines.append(i);
            blocks[best].box = blocks[best].box.united(line.box());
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
            const double top = lines[blocks[i].lines.first()].mid();
            const double h = lines[blocks[i].lines.first()].h;
            for (int j = i + 1; j < blocks.size(); ++j) {
                if (used[j] || blocks[j].lines.size() > kRowCellLines) continue;
                if (std::abs(lines[blocks[j].lines.first()].mid() - top) > kRowTop * h) continue;
                if (blocks[j].box.left() < unit.box.right() - 0.5 * h) continue;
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
        const QRectF& r = units[i].box;
        b.box = {r.left(), r.top(), r.right(), r.bottom()};
        LayoutLine tag;
        tag.text = QString::number(i);
        tag.box = b.box;
        b.lines.append(tag);
        layout.append(b);
    }
    std::stable_sort(layout.begin(), layout.end(), [](const LayoutBlock& a, const LayoutBlock& b) {
        return a.box.y0 < b.box.y0;
    });
    QList<QList<int>> out;
    for (const LayoutBlock& b : in_column_order(layout)) {
        out.append(units[b.lines.first().text.toInt()].lines);
    }
    return out;
}

}  // namespace lx::ppocr
