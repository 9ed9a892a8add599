#include "formats/pdf/pdf_layout.h"

#include <algorithm>
#include <cmath>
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

// Appends a piece of the same line lying to its right: with a space where there is a gap.
void append_piece(LayoutLine& line, const LayoutLine& piece) {
    const double gap = piece.box.x0 - line.box.x1;
    if (gap > 0.15 * std::max(1.0, line.font_size) && !line.text.endsWith(u' ') &&
        !piece.text.startsWith(u' ')) {
        line.text.append(QLatin1Char(' '));
    }
    line.text.append(piece.text);
    line.box.unite(piece.box);
}

}  // namespace

void SizeTally::add(double size, qsizetype chars) {
    Group& g = groups_[int(std::lround(size * 2))];
    g.chars += chars;
    g.weighted += size * double(chars);
}

double SizeTally::most_common() const {
    int best_key = 0;
    const Group* best = nullptr;
    for (auto it = groups_.cbegin(); it != groups_.cend(); ++it) {
        if (best == nullptr || it.value().chars > best->chars ||
            (it.value().chars == best->chars && it.key() < best_key)) {
            best_key = it.key();
            best = &it.value();
        }
    }
    return best == nullptr || best->chars == 0 ? 0 : best->weighted / double(best->chars);
}

void LayoutBox::unite(const LayoutBox& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

LayoutBlock make_layout_block(const QList<LayoutLine>& lines) {
    LayoutBlock block;
    for (qsizetype start = 0; start < lines.size();) {
        // The run of consecutive lines on the baseline of the first, left to right.
        const double em = std::max(1.0, lines[start].font_size);
        qsizetype end = start + 1;
        while (end < lines.size() &&
               std::abs(lines[end].baseline - lines[start].baseline) < 0.25 * em) {
            ++end;
        }
        QList<LayoutLine> run = lines.mid(start, end - start);
        std::stable_sort(run.begin(), run.end(), [](const LayoutLine& a, const LayoutLine& b) {
            return a.box.x0 < b.box.x0;
        });
        for (qsizetype i = 0; i < run.size(); ++i) {
            const LayoutLine& line = run[i];
            if (i > 0 && line.box.x0 >= block.lines.last().box.x1 - 1) {
                append_piece(block.lines.last(), line);
            } else {
                block.lines.append(line);
            }
        }
        start = end;
    }
    if (!block.lines.isEmpty()) block.box = block.lines.first().box;
    for (const LayoutLine& line : block.lines) block.box.unite(line.box);
    return block;
}

QList<LayoutBlock> join_cut_lines(QList<LayoutBlock> blocks) {
    const qsizetype n = blocks.size();
    if (n < 2 || n > kMaxOrderedBlocks) return blocks;
    QList<bool> gone(n, false);
    for (qsizetype r = 0; r < n; ++r) {
        if (blocks[r].lines.size() != 1) continue;
        const LayoutLine& cut = blocks[r].lines.first();
        const double em = std::max(1.0, cut.font_size);
        // The nearest block below the cut piece that shares its width.
        const LayoutBox* under = nullptr;
        for (qsizetype u = 0; u < n; ++u) {
            const LayoutBox& box = blocks[u].box;
            if (u == r || gone[u] || box.y0 < cut.box.y1 - 1 || !share_width(box, cut.box))
                continue;
            if (under == nullptr || box.y0 < under->y0) under = &box;
        }
        if (under == nullptr) continue;
        for (qsizetype l = 0; l < n && !gone[r]; ++l) {
            if (l == r || gone[l]) continue;
            for (LayoutLine& line : blocks[l].lines) {
                if (std::abs(line.baseline - cut.baseline) >= 0.25 * em ||
                    std::abs(line.font_size - cut.font_size) > 0.5 ||
                    line.box.x1 > cut.box.x0 + 1 || !share_width(*under, line.box)) {
                    continue;
                }
                append_piece(line, cut);
                blocks[l].box.unite(cut.box);
                gone[r] = true;
                break;
            }
        }
    }
    QList<LayoutBlock> out;
    for (qsizetype i = 0; i < n; ++i) {
        if (!gone[i]) out.append(blocks[i]);
    }
    return out;
}

QList<LayoutBlock> in_column_order(const QList<LayoutBlock>& blocks) {
    QList<LayoutBlock> out;
    out.reserve(blocks.size());
    for (qsizetype i : column_order(blocks)) out.append(blocks[i]);
    return out;
}

QList<qsizetype> column_order(const QList<LayoutBlock>& blocks) {
    const qsizetype n = blocks.size();
    QList<qsizetype> out;
    out.reserve(n);
    if (n < 2 || n > kMaxOrderedBlocks) {
        for (qsizetype i = 0; i < n; ++i) out.append(i);
        return out;
    }
    std::vector<std::vector<qsizetype>> after(
        static_cast<size_t>(n));                          // blocks each one must come before
    std::vector<int> waiting(static_cast<size_t>(n), 0);  // blocks each one must come after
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
        out.append(next);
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
