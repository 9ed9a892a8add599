#pragma once

#include <QString>
#include <QStringList>

namespace lx {

// White space in the Unicode sense: ASCII blanks, U+001C..U+001F, NEL, NBSP, U+1680,
// U+2000..U+200A, the line and paragraph separators, U+202F, U+205F and U+3000.
bool is_space(char32_t c);

QString trim_ws(const QString& s);
QString lstrip_ws(const QString& s);
QString rstrip_ws(const QString& s);

// Empty, or white space only.
bool is_blank(const QString& s);

// Cuts a text into lines at LF, CR, CR LF, VT, FF, U+001C..U+001E, NEL, U+2028 and U+2029.
// A boundary at the very end adds no empty line; an empty text has no lines.
QStringList split_lines(const QString& s);

}  // namespace lx
