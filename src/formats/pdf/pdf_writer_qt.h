#pragma once

#include <QString>
#include <QStringList>

namespace lx {

// The font files the embedding writer tries, in order: CJK fonts first (Windows, macOS,
// Linux), then fonts for what they lack (Hangul, Arabic, Thai, emoji, CJK Extension B).
QStringList pdf_font_candidates();

// Lays the text out on A4 pages with Qt's PDF writer and writes it to exactly `path` (its
// folder must exist; a failed write removes the file). Every font of `font_candidates` that
// loads is used, and each character is drawn in the first of them that has it, embedded as a
// subset; without any, a Latin font draws only the Latin-1 characters. The page and the line
// breaks are those of the standard-font writer (text_page, next_line_break). A tab advances to the
// next tab stop (kTabStopUnits); control characters are not drawn. Returns how many characters
// no loaded font could draw (white space, controls and invisible formats not counted). Needs a
// QGuiApplication. Throws on failure.
qsizetype write_pdf_qt(const QString& path, const QString& text,
                       const QStringList& font_candidates = pdf_font_candidates());

}  // namespace lx
