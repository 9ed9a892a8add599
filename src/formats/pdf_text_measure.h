#pragma once

#include <QString>
#include <QStringView>

// Widths and line breaking for the PDF writer that draws with a standard (unembedded) font.
namespace lx {

// The font that writer draws with: the standard CJK font, or Helvetica when it cannot be
// declared.
enum class CidFont { StSongLight, Helvetica };

// Advance widths, in 1/1000 em, of CIDs 1..95 of STSong-Light (Adobe-GB1): the printable ASCII
// characters U+0020..U+007E in order. The same table goes into the font's /W array.
extern const int kStSongAsciiWidths[95];

// Replaces what the font cannot encode with '?'. Under UniGB-UCS2-H a character outside the
// BMP (two UTF-16 units) would shift the decoding of every following character; Helvetica
// is written with single bytes and only printable ASCII is kept.
QString drawable_text(QStringView line, CidFont font);

// Width in points of s (already passed through drawable_text) at the given size.
double string_width(QStringView s, CidFont font, double size);

// Length of the longest prefix of s no wider than max_width, found by bisection; 0 when even
// one character is too wide. Width grows with length, so prefixes longer than the widest
// that could possibly fit are never measured.
qsizetype longest_fitting_prefix(QStringView s, CidFont font, double size, double max_width);

}  // namespace lx
