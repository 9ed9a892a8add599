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

// A tab advances to the next multiple of four ideographic widths (4 em) from the start of the
// line, as in both PDF writers; a tab exactly on a stop goes on to the next one.
constexpr int kTabStopUnits = 4000;  // in 1/1000 em

// Control characters (C0 but TAB, DEL, C1) have no glyph and are never drawn.
bool is_undrawn_control(char32_t c);

// Invisible characters the standard font has no glyph for and that draw nothing anyway:
// format controls (zero-width space and joiners, marks, soft hyphen) and variation selectors.
bool is_invisible_format(char32_t c);

// True when the standard CJK font draws every character of text: ASCII, the characters of GBK
// (all within Adobe-GB1), and what is never drawn (controls, invisible formats). Characters
// outside the BMP and other scripts (Hangul, Arabic, Thai ...) are not covered.
bool standard_cjk_font_covers(QStringView text);

// What the font can draw of a line: controls and invisible formats removed, tabs kept, and
// the rest the font cannot encode replaced with '?'. Under UniGB-UCS2-H a character outside the
// BMP (two UTF-16 units) would shift the decoding of every following character; Helvetica is
// written with single bytes and only printable ASCII is kept.
QString drawable_text(QStringView line, CidFont font);

// Width in points of s (already passed through drawable_text) drawn from the start of a line,
// tab stops included, at the given size.
double string_width(QStringView s, CidFont font, double size);

}  // namespace lx
