#pragma once

#include <QString>

#include "common/paragraphs.h"
#include "common/rich_document.h"
#include "common/stop_flag.h"

namespace lx {

// The text of a DOCX file: the paragraphs that stand directly in the body, each without its
// trailing white space, joined with LF, the whole trimmed.
QString read_docx_text(const QString& docx_path);

// The text of a DOCX file (as read_docx_text) and what a log should say about it.
struct DocxContent {
    QString text;
    // The text is empty but the body holds pictures or embedded objects: there was something
    // to see, only nothing to read.
    bool only_objects_or_pictures = false;
    // Symbols of a font whose code has no known character; each reads as U+FFFD.
    int unknown_symbols = 0;
    // The body has no text, but a header, footer or comment has: that text is not converted.
    bool text_only_outside_body = false;
};
DocxContent read_docx_content(const QString& docx_path);

// Writes a DOCX made from the program's default template with one paragraph per line of the
// text ("（未提取到文字）" for an empty text) to exactly `path`: its folder must exist, and the
// caller chooses a path no reader looks at before the file is complete.
void write_docx_file(const QString& path, const QString& text);

// The same with one paragraph per entry, headings in the styles "Heading 1" and "Heading 2",
// the rest in "Normal" ("（未提取到文字）" for an empty list).
void write_docx_paragraphs(const QString& path, const QList<Paragraph>& paragraphs);

// Writes a DOCX made from the program's default template holding the document: paragraphs of
// formatted runs (headings in "Heading1" to "Heading3"), Word tables, inline pictures (a JPEG's
// bytes as they are, never wider than the text), the running header and footer with their
// page fields, and the page setup when given (else the template's A4). An empty body gives the
// paragraph "（未提取到文字）". Written to exactly `path`, as write_docx_file.
void write_docx_document(const QString& path, const RichDocument& doc);

// Saves every picture of the main document part into out_dir as "image_{n}{ext}" and returns
// how many were saved. Tests the stop flag before each relationship.
int extract_docx_images(const QString& docx_path, const QString& out_dir,
                        const StopFlag* stop_evt = nullptr);

}  // namespace lx
