#pragma once

#include <QStringView>
#include <functional>

// The page both text PDF writers lay a plain text out on, and where they break its lines, so
// that a text looks the same whichever writer draws it.
namespace lx {

namespace text_page {
constexpr double kPtPerMm = 72.0 / 25.4;
// A4 portrait in whole points, as Qt's PDF writer writes its media box.
constexpr double kWidth = 595;
constexpr double kHeight = 842;
constexpr double kMargin = 20 * kPtPerMm;  // on every side
constexpr double kTextWidth = kWidth - 2 * kMargin;
constexpr double kFontSize = 12;
constexpr double kLeading = 18;  // from one baseline to the next; a blank line takes one too
// Measured from the top edge: the first baseline lies one font size below the top margin, and
// no baseline lies below the bottom margin.
constexpr double kFirstBaseline = kMargin + kFontSize;
constexpr double kLastBaseline = kHeight - kMargin;
}  // namespace text_page

// Chinese line breaking: characters that never begin a line (closing punctuation) and never
// end one (opening punctuation).
bool is_line_start_forbidden(char32_t c);
bool is_line_end_forbidden(char32_t c);

// Where the printed line that begins at `start` of `s` ends (the start of the next one, or
// s.size()). advance(c, x) is where a character c drawn at x (measured from the start of the
// printed line, so that tabs can go to their stops) ends; characters are added while they end
// within max_width. A line breaks at a space (which stays at its end), beside a CJK character,
// or, in a word too long for a whole line, where the width is reached. A closing punctuation
// mark that would begin the next line takes the character before it along, and an opening one
// that would end this line goes to the next; a line keeps at least one character.
qsizetype next_line_break(QStringView s, qsizetype start,
                          const std::function<double(char32_t c, double x)>& advance,
                          double max_width);

}  // namespace lx
