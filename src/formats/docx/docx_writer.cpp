// write_docx_file and write_docx_paragraphs: the default template filled with paragraphs,
// written straight to the path given.
#include "formats/docx/docx.h"

#include "formats/docx/default_style.h"
#include "formats/docx/docx_document.h"

namespace lx {

namespace {

const QString kNoText = QStringLiteral("（未提取到文字）");

}  // namespace

void write_docx_file(const QString& path, const QString& text) {
    docx::DocxDocument document;
    apply_docx_default_style(document);
    if (text.isEmpty()) document.append_paragraph(kNoText);
    // The paragraphs go to the package as they are made, never all in memory at once.
    document.save_with_lines(path, text);
}

void write_docx_paragraphs(const QString& path, const QList<Paragraph>& paragraphs) {
    docx::DocxDocument document;
    apply_docx_default_style(document);
    if (paragraphs.isEmpty()) document.append_paragraph(kNoText);
    document.save_with_paragraphs(path, paragraphs);
}

}  // namespace lx
