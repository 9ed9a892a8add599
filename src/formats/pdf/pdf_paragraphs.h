#pragma once

#include <QList>

#include "common/paragraphs.h"
#include "formats/pdf/pdf_layout.h"

namespace lx {

// The paragraphs of one page from its blocks in reading order. Within a block a new paragraph
// starts after a line that stops short of the block's right edge by more than the next line's
// first word would need, at a line indented from the block's usual left edge, where the gap
// between lines grows past the block's usual spacing, and where the font size changes; every
// block ends its last paragraph. Lines are joined by append_paragraph_line. A paragraph of at
// most three lines in a font clearly larger than the page's body text (the size of most of its
// characters) is a heading: level 1 from 1.45 times that size, level 2 from 1.12 times.
// The last paragraph (or the one before a closing page number) runs on when its right edge is
// known, with the room left after its last line; the first may continue the page before when
// it starts without an indent, with the room its first word needs.
QList<Paragraph> layout_paragraphs(const QList<LayoutBlock>& blocks);

}  // namespace lx
