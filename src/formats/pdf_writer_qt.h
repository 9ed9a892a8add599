#pragma once

#include <QString>
#include <QStringList>

namespace lx {

// The CJK font files the embedding writer tries, in order (Windows, macOS, Linux).
QStringList pdf_font_candidates();

// Lays the text out on A4 pages with Qt's PDF writer, embedding a subset of the first CJK
// TrueType font that loads from `font_candidates`; without one, a Latin font and only the
// Latin-1 characters of each line. Written through "{path}.tmp", renamed over `path`; the
// temporary file never stays behind. Needs a QGuiApplication. Throws on failure.
void write_pdf_qt(const QString& path, const QString& text,
                  const QStringList& font_candidates = pdf_font_candidates());

}  // namespace lx
