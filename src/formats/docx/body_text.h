#pragma once

#include <QByteArray>
#include <QStringList>

namespace lx::docx {

// The lines of the body of a WordprocessingML main part, in document order, as a reader sees
// them: one per paragraph and per table row (cells joined with a tab), with run text, tabs,
// line breaks and non-breaking hyphens, including hyperlinks, content controls, field results
// and tracked insertions; never field instructions, deleted text, or text boxes and drawings.
// With strip_trailing_space each paragraph loses the white space at its end. part_label names
// the part in error messages.
QStringList body_paragraph_texts(const QByteArray& document_xml, const QString& part_label,
                                 bool strip_trailing_space = false);

}  // namespace lx::docx
