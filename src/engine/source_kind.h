#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "formats/office/doc_sniff.h"

namespace lx {

// What a source is, decided once when the batch is planned: by its extension and, for Word
// files, by a look at its first bytes.
enum class SourceKind {
    Pdf,
    Docx,
    Doc,           // a real Word 97-2003 file: LibreOffice (or Word) converts it
    DisguisedDocx, // a DOCX package named .doc: read as a DOCX
    DisguisedRtf,  // RTF named .doc: LibreOffice
    DisguisedHtml, // HTML named .doc: LibreOffice, with outside references off
    Text,
    Image,
    Unsupported,   // with the reason in SourceInfo
    DisguisedWordXml,  // Word 2003 XML named .doc: LibreOffice
};

// A source and what it is. reason: for a .doc whose content cannot be converted (empty,
// protected, no Word file, unreadable), the message its file fails with; empty otherwise (an
// Unsupported file without a reason is of a type no route takes, and is skipped).
struct SourceInfo {
    QString path;
    SourceKind kind = SourceKind::Unsupported;
    QString reason;
};

// The kind of the file at `path`. Only a .doc is opened, once, for its first bytes.
SourceInfo classify_source(const QString& path);
QList<SourceInfo> classify_sources(const QStringList& paths);

// The kinds LibreOffice (or Word) turns into a DOCX before a route can read them.
bool needs_doc_conversion(SourceKind kind);
// A Word document of any kind: DOCX, DOC, or one in disguise.
bool is_word_kind(SourceKind kind);
// What a file named .doc really is, for the [INFO] line: "DOCX", "RTF", "HTML", "Word XML";
// empty for the other kinds.
QString disguised_format_name(SourceKind kind);

// The content check's answer behind a Word kind, for the converters that take it instead of
// reading the file again; nothing for the other kinds.
std::optional<DocKind> doc_kind_of(SourceKind kind);

}  // namespace lx
