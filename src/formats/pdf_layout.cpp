#include "formats/pdf_layout.h"

#include <algorithm>
#include <vector>

namespace lx {

namespace {

// Beyond this many blocks the pairwise rules (cubic in the count) cost more than they bring.
constexpr qsizetype kMaxOrderedBlocks = 400;

bool share_width(const LayoutBox& a, const LayoutBox& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0);
}

// Whether a must be read before b.
bool precedes(const QList<LayoutBlock>& blocks, qsizetype ai, qsizetype bi) {
    const LayoutBox& a = blocks[ai].box;
    const LayoutBox& b = blocks[bi].box;
    if (share_width(a, b)) return a.y_mid() < b.y_mid();
    if (a.x1 > b.x0) return false;  // a is not wholly left of b
    const double top = std::min(a.y_mid(), b.y_mid());
    const double bottom = std::max(a.y_mid(), b.y_mid());
    for (qsizetype ci = 0; ci < blocks.size(); ++ci) {
        if (ci == ai || ci == bi) continue;
        const LayoutBox& c = blocks[ci].box;
        // Something across both columns between them: the left one belongs above it.
        if (c.y_mid() > top && c.y_mid() < bottom && share_width(c, a) && share_width(c, b)) {
            return false;
        }
    }
    if (a.y0 < b.y1) return true;
    // a lies wholly below b: only when a's column runs beside b (the top of the next column),
    // not when b is a title above a's column.
    for (qsizetype di = 0; di < blocks.size(); ++di) {
        if (di == ai || di == bi) continue;
        const LayoutBox& d = blocks[di].box;
        if (share_width(d, a) && !share_width(d, b) && d.y0 < b.y1 && d.y1 > b.y0) return true;
    }
    return false;
}

}  // namespace

void LayoutBox::unite(const LayoutBox& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

QList<LayoutBlock> in_column_order(const QList<LayoutBlock>& blocks) {
    const qsizetype n = blocks.size();
    if (n < 2 || n > kMaxOrderedBlocks) return blocks;
    std::vector<std::vector<qsizetype>> after(static_cast<size_t>(n));  // blocks each one must come before
    std::vector<int> waiting(static_cast<size_t>(n), 0);                // blocks each one must come after
    for (qsizetype a = 0; a < n; ++a) {
        for (qsizetype b = 0; b < n; ++b) {
            if (a != b && precedes(blocks, a, b)) {
                after[size_t(a)].push_back(b);
                ++waiting[size_t(b)];
            }
        }
    }
    // Kahn's order, taking the earliest given block that is free; a cycle (blocks that
    // overlap) is broken at the earliest block still left.
    QList<LayoutBlock> out;
    out.reserve(n);
    std::vector<bool> done(static_cast<size_t>(n), false);
    for (qsizetype placed = 0; placed < n; ++placed) {
        qsizetype next = -1;
        for (qsizetype i = 0; i < n && next < 0; ++i) {
            if (!done[size_t(i)] && waiting[size_t(i)] == 0) next = i;
        }
        for (qsizetype i = 0; i < n && next < 0; ++i) {
            if (!done[size_t(i)]) next = i;
        }
        done[size_t(next)] = true;
        for (qsizetype b : after[size_t(next)]) --waiting[size_t(b)];
        out.append(blocks[next]);
    }
    return out;
}

QString layout_text(const QList<LayoutBlock>& blocks) {
    QString text;
    for (const LayoutBlock& block : blocks) {
        for (const LayoutLine& line : block.lines) {
            text.append(line.text);
            text.append(QLatin1Char('\n'));
        }
    }
    return text;
}

}  // namespace lx
