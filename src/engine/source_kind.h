#pragma once

#include <QString>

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
};

}  // namespace lx
