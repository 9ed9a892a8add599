#pragma once

#include <QString>

namespace lx {

// Lays a plain text out on A4 pages and writes it as a PDF to exactly `path` (its folder must
// exist). A text the standard CJK font draws whole (standard_cjk_font_covers) goes to the
// writer with that font, which needs no font file; any other text (Hangul, Arabic, Thai,
// emoji, CJK Extension B ...), or a failure of that writer, goes to the writer that embeds
// fonts, drawing each character in the first font of its chain that has it. Tabs advance to
// the next tab stop; control characters are not drawn. Returns how many characters no font
// could draw, for the log. Only the second writer's error leaves the call, and std::bad_alloc
// from either.
qsizetype write_pdf_from_text(const QString& path, const QString& text);

}  // namespace lx
