#pragma once

#include "common/rich_document.h"

namespace lx::test {

// A document with everything write_docx_document lays out: three heading levels, bold, italic,
// coloured and larger runs, a ruled table with merged cells and an unruled one, a JPEG and a
// PNG picture (tests/data/docx/blue.jpg and red.png), a running header and a footer with page
// fields, and enough body text for `pages` A4 pages or so.
RichDocument rich_docx_sample(int pages = 3);

TextRun plain_run(const QString& text, RunStyle style = {});
RichParagraph rich_paragraph(QList<TextRun> runs, int heading_level = 0);

}  // namespace lx::test
