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
bool is_blank(QStringView s);

// Cuts a text into lines at LF, CR, CR LF, VT, FF, U+001C..U+001E, NEL, U+2028 and U+2029.
// A boundary at the very end adds no empty line; an empty text has no lines.
QStringList split_lines(const QString& s);

// The same lines one at a time, without copying: sets *line to the line starting at *pos and
// moves *pos past its boundary; false once the text is used up. Start with *pos == 0.
bool next_line(QStringView s, qsizetype* pos, QStringView* line);

// A name or message made safe for one line of a log or status: control characters (C0, DEL,
// C1) and the line and paragraph separators are shown escaped, "\n", "\r" and "\t" by name,
// the others as "\x1b" or "\u2028", so a crafted file name cannot print lines of its own.
// Everything else, backslashes included, is kept as it is.
QString escape_controls(const QString& s);

}  // namespace lx
