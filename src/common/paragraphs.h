#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Paragraphs rebuilt from the lines of a page, and the rule that joins those lines.
namespace lx {

enum class ParagraphKind { Body, Heading1, Heading2 };

struct Paragraph {
    QString text;
    ParagraphKind kind = ParagraphKind::Body;
    // The page may end inside this paragraph: it is the page's last and its right edge is
    // known; room_left is the width, in points, left free after its last line.
    bool runs_on = false;
    double room_left = 0;
    // This paragraph may carry on the one before the page break: it starts the page at its
    // block's left edge, without an indent; room_needed is the width its first word would have
    // needed on the line before (the line-breaker moved it here when less was left).
    bool may_continue = false;
    double room_needed = 0;

    bool operator==(const Paragraph&) const = default;
};

// Whether the code point belongs to a script written without spaces between words (Chinese,
// Japanese, Korean) or is a full-width form or CJK punctuation.
bool is_cjk(char32_t c);

// Appends one line of a paragraph to the text so far: CJK next to CJK (or next to anything)
// without a space, Latin with one space; a hyphen after a letter at the end, followed by a
// lowercase letter, is dropped and the word closed up. The line's own white space at either
// end goes; a blank line adds nothing.
void append_paragraph_line(QString& paragraph, QStringView line);

// The paragraphs of a plain text whose paragraphs are separated by blank lines (Tesseract's
// text output): the lines of each are joined by append_paragraph_line. All are body text.
QList<Paragraph> paragraphs_of_text(const QString& text);

// A paragraph that is only a page number: digits with spaces, dashes, '/', 第 or 页.
bool is_page_number(QStringView text);

// The paragraphs of consecutive pages as one list: a paragraph that runs on at the end of a
// page (the last one, or the one before a closing page number) is joined with the next page's
// first when that one may continue it, its first word did not fit in the room left, and both
// are body text; the page number stays after it.
QList<Paragraph> join_page_paragraphs(const QList<QList<Paragraph>>& pages);

}  // namespace lx
