#include "formats/pdf/pdf_paragraphs.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace lx {

namespace {

constexpr double kHeading1Ratio = 1.45;
constexpr double kHeading2Ratio = 1.12;
constexpr int kHeadingMaxLines = 3;

// The font size carrying most characters of the page.
double body_font_size(const QList<LayoutBlock>& blocks) {
    SizeTally sizes;
    for (const LayoutBlock& block : blocks) {
        for (const LayoutLine& line : block.lines) sizes.add(line.font_size, line.text.size());
    }
    return sizes.most_common();
}

double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    const auto mid = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// The block's usual left edge: the start shared by most of its lines, to a point.
double usual_left(const LayoutBlock& block) {
    QHash<int, int> starts;
    for (const LayoutLine& line : block.lines) ++starts[int(std::lround(line.box.x0))];
    int best = 0;
    int most = -1;
    for (auto it = starts.cbegin(); it != starts.cend(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            best = it.key();
            most = it.value();
        }
    }
    return best;
}

// The block's usual right edge: where most of its lines end when at least two end there
// (justified text; CJK punctuation may hang beyond it), else its rightmost end.
double usual_right(const LayoutBlock& block) {
    QHash<int, int> ends;
    for (const LayoutLine& line : block.lines) ++ends[int(std::lround(line.box.x1))];
    int best = 0;
    int most = 0;
    for (auto it = ends.cbegin(); it != ends.cend(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() > best)) {
            best = it.key();
            most = it.value();
        }
    }
    return most >= 2 ? best + 0.5 : block.box.x1;
}

bool share_width(const LayoutBox& a, const LayoutBox& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0);
}

double em_of(const LayoutLine& line) {
    return line.font_size > 0 ? line.font_size : 10.0;
}

// The rules that decide where, inside one block, a new paragraph starts.
class BlockRules {
public:
    explicit BlockRules(const LayoutBlock& block)
        : lines_(block.lines), left_(usual_left(block)), right_(usual_right(block)) {
        QList<double> gaps;
        for (qsizetype i = 1; i < lines_.size(); ++i) {
            const double gap = lines_[i].baseline - lines_[i - 1].baseline;
            if (gap > 0) gaps.append(gap);
        }
        if (gaps.size() >= 2) pitch_ = median(gaps);
    }

    bool starts_paragraph(qsizetype i) const {
        const LayoutLine& before = lines_[i - 1];
        const LayoutLine& line = lines_[i];
        const double em = em_of(line);
        if (std::abs(line.font_size - before.font_size) > std::max(0.5, 0.08 * em)) return true;
        if (is_indented(line)) return true;
        // The line-breaker would have put the next word here if it had fitted.
        if (right_ - before.box.x1 > line.first_word_width + 0.5 * em) return true;
        const double gap = line.baseline - before.baseline;
        const double usual = pitch_ > 0 ? pitch_ : 1.5 * em;
        return gap > usual * 1.3 + 0.5;
    }

    bool is_indented(const LayoutLine& line) const {
        return line.box.x0 > left_ + 0.6 * em_of(line);
    }

private:
    const QList<LayoutLine>& lines_;
    double left_;
    double right_;
    double pitch_ = 0;  // the usual distance between baselines; 0 with too few lines
};

struct Draft {
    Paragraph paragraph;
    int lines = 0;
    double font_size = 0;
};

ParagraphKind kind_of(const Draft& d, double body) {
    if (body <= 0 || d.lines > kHeadingMaxLines) return ParagraphKind::Body;
    if (d.font_size >= body * kHeading1Ratio) return ParagraphKind::Heading1;
    if (d.font_size >= body * kHeading2Ratio) return ParagraphKind::Heading2;
    return ParagraphKind::Body;
}

// The right edge the lines of block b run to: its own, or for a block of one line (whose edge
// is that line's end) the edge of the nearest block of more lines before it in the same
// column; 0 when unknown.
double right_edge(const QList<LayoutBlock>& blocks, qsizetype b) {
    const LayoutBlock& block = blocks[b];
    if (block.lines.size() >= 2) return usual_right(block);
    for (qsizetype before = b - 1; before >= 0; --before) {
        const LayoutBlock& other = blocks[before];
        if (other.lines.size() >= 2 && share_width(other.box, block.box)) {
            return std::max(usual_right(other), block.box.x1);
        }
    }
    return 0;
}

// Whether the paragraph at the end of `before` goes on in `next`: the top of the next column,
// or the block right below in the same column (a reader may cut a paragraph after its
// indented first line). The last line is as full as the line-breaker leaves it (before_right:
// the edge it runs to), and `next` starts without an indent in the same font size.
bool carries_on(const LayoutBlock& before, double before_right, const LayoutBlock& next,
                const BlockRules& next_rules) {
    const LayoutLine& last = before.lines.last();
    const LayoutLine& first = next.lines.first();
    const double em = em_of(first);
    const bool next_column = before.box.x1 <= next.box.x0 && before_right > 0;
    const bool right_below = share_width(before.box, next.box) && first.baseline > last.baseline &&
                             first.baseline - last.baseline <= 1.6 * em;
    if (!next_column && !right_below) return false;
    if (std::abs(first.font_size - last.font_size) > std::max(0.5, 0.08 * em)) return false;
    if (next.lines.size() >= 2 ? next_rules.is_indented(first)
                               : right_below && first.box.x0 > usual_left(before) + 0.6 * em) {
        return false;
    }
    const double right =
        right_below ? std::max(usual_right(before), usual_right(next)) : before_right;
    return right - last.box.x1 <= first.first_word_width + 0.5 * em;
}

}  // namespace

QList<Paragraph> layout_paragraphs(const QList<LayoutBlock>& blocks) {
    const double body = body_font_size(blocks);
    QList<Paragraph> out;
    Draft draft;
    const auto flush = [&] {
        if (!draft.paragraph.text.isEmpty()) {
            draft.paragraph.kind = kind_of(draft, body);
            out.append(draft.paragraph);
        }
        draft = Draft();
    };
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        const LayoutBlock& block = blocks[b];
        if (block.lines.isEmpty()) continue;
        const BlockRules rules(block);
        if (b == 0 || !carries_on(blocks[b - 1], right_edge(blocks, b - 1), block, rules)) {
            flush();
        }
        for (qsizetype i = 0; i < block.lines.size(); ++i) {
            const LayoutLine& line = block.lines[i];
            if (i > 0 && rules.starts_paragraph(i)) flush();
            if (draft.lines == 0) {
                draft.font_size = line.font_size;
                // Only the page's first paragraph can carry on the page before.
                draft.paragraph.may_continue = out.isEmpty() && !rules.is_indented(line);
                draft.paragraph.room_needed = line.first_word_width + 0.5 * em_of(line);
            }
            append_paragraph_line(draft.paragraph.text, line.text);
            ++draft.lines;
        }
        // With its right edge known, the page's last paragraph may go on at the next page.
        const double right = right_edge(blocks, b);
        draft.paragraph.runs_on = right > 0;
        draft.paragraph.room_left = right - block.lines.last().box.x1;
    }
    flush();
    // Only the page's last paragraph, or the one before a closing page number, may go on at
    // the next page.
    qsizetype open = out.size() - 1;
    if (open > 0 && is_page_number(out[open].text)) --open;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i != open) out[i].runs_on = false;
    }
    return out;
}

}  // namespace lx
