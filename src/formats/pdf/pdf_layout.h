#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The lines of a PDF page with the geometry that reading order and paragraphs are found from,
// whichever library read them.
namespace lx {

// Coordinates in points, y growing downwards.
struct LayoutBox {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    void unite(const LayoutBox& other);
    double y_mid() const { return (y0 + y1) / 2; }
};

// Font sizes counted by the characters set in them, grouped to half a point.
class SizeTally {
public:
    void add(double size, qsizetype chars);
    // The mean size of the group with most characters (the smaller on a tie); 0 when empty.
    double most_common() const;

private:
    struct Group {
        qsizetype chars = 0;
        double weighted = 0;  // sum of size times characters
    };
    QHash<int, Group> groups_;
};

struct LayoutLine {
    QString text;
    LayoutBox box;
    double baseline = 0;
    double font_size = 0;         // the size that carries most of the line's characters
    double first_word_width = 0;  // width of the first word; of the first character for CJK
};

// Lines the library grouped into one block, in its line order.
struct LayoutBlock {
    QList<LayoutLine> lines;
    LayoutBox box;
};

// A block made of its lines, with its box. A library may cut one line of justified text at
// its widest gaps, in any order: consecutive lines on one baseline are put left to right and
// those that do not overlap are joined again with a space between them.
LayoutBlock make_layout_block(const QList<LayoutLine>& lines);

// Joins a block of one line that a library cut off a line of another block (a wide gap in
// justified text) back onto that line: on its baseline, in its font size, to its right, and
// with the block right under it also under that line, so the two stand in one column.
QList<LayoutBlock> join_cut_lines(QList<LayoutBlock> blocks);

// The blocks in reading order: on a page of two or more columns each column is read top to
// bottom before the next, and what spans the columns (a title, a footer) before or after them.
// Block a precedes block b when they share some width and a is higher, or when a lies wholly
// left of b, no block sharing width with both lies between them in height, and, if a lies
// wholly below b, a's column runs beside b. Blocks that no rule orders keep the order given;
// so do pages of more blocks than the rules can afford.
QList<LayoutBlock> in_column_order(const QList<LayoutBlock>& blocks);
// The same order as indices into the blocks given.
QList<qsizetype> column_order(const QList<LayoutBlock>& blocks);

// The page as text: every line of every block followed by one LF, in the order given.
QString layout_text(const QList<LayoutBlock>& blocks);

}  // namespace lx
