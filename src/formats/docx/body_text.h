#pragma once

#include <QByteArray>
#include <QStringList>

namespace lx::docx {

// The text of each paragraph that stands directly in the body of a WordprocessingML main part,
// in document order, as a reader sees it: run text, tabs, line breaks and non-breaking hyphens,
// including hyperlinks, content controls, field results and tracked insertions; never field
// instructions, deleted text, or the contents of tables, text boxes and drawings.
// part_label names the part in error messages.
QStringList body_paragraph_texts(const QByteArray& document_xml, const QString& part_label);

}  // namespace lx::docx
