#pragma once

#include <QByteArray>
#include <QStringList>

#include "formats/docx/document_walker.h"

namespace lx::docx {

// A parsed main document part. Its lines are those of its body, in document order, as a reader
// sees them: one per paragraph and per table row (cells joined with a tab), with run text,
// tabs, line breaks and non-breaking hyphens, including hyperlinks, content controls, field
// results and tracked insertions, with list numbers, note marks and text boxes as the
// ReadingState allows; never field instructions or deleted text. With strip_trailing_space
// each paragraph loses the white space at its end. part_label names the part in error
// messages.
class MainDocument {
public:
    // Parses the part in its own buffer, which it keeps: a large body is held once, not twice.
    MainDocument(QByteArray document_xml, const QString& part_label);
    QStringList lines(bool strip_trailing_space, const ReadingState& state) const;

private:
    QByteArray buffer_;
    pugi::xml_document doc_;
    NamespaceScope root_scope_;
    QString part_label_;
};

// The lines of a main part without list numbers and notes, each paragraph as it is.
QStringList body_paragraph_texts(const QByteArray& document_xml, const QString& part_label,
                                 bool strip_trailing_space = false);

}  // namespace lx::docx
