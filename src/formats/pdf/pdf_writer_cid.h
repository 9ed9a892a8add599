#pragma once

#include <QString>

#include "formats/pdf/pdf_text_measure.h"

namespace lx {

// Lays the text out on A4 pages in a standard PDF font that is named, not embedded, and
// writes the file with qpdf. The font is STSong-Light under UniGB-UCS2-H unless `font` asks
// for Helvetica or the CJK font cannot be declared. The page and the line breaks are those
// of text_page and next_line_break, shared with the embedding writer; a tab advances to the next
// tab stop (kTabStopUnits) and control characters are not drawn. Writes exactly `path`, whose
// folder must exist; the file is created only at the final save, and a save that fails half-way
// removes what it wrote. Throws on any failure.
void write_pdf_cid(const QString& path, const QString& text, CidFont font = CidFont::StSongLight);

}  // namespace lx
