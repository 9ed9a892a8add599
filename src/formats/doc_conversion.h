#pragma once

#include <QString>
#include <optional>

#include "formats/libreoffice_doc.h"

// Which program turns a legacy .doc into the DOCX the routes read: Microsoft Word where its
// automation is available (Windows), otherwise LibreOffice.
namespace lx {

class WordAutomationFactory;

struct DocConverters {
    WordAutomationFactory* word = nullptr;  // null: no Word automation on this system
    std::optional<QString> soffice;         // LibreOffice's soffice, when found
    int libreoffice_timeout_ms = kLibreOfficeTimeoutMs;
};

// The temporary DOCX made from doc_path ("temp.docx" in a "doc_to_docx_…" folder; the caller
// removes the file, then the folder). Word first; LibreOffice when there is no Word automation
// or Word cannot be started. With neither, fails with a message that names both.
QString convert_doc_to_docx(const QString& doc_path, const DocConverters& converters);

// The same with this system's converters: Word on Windows when COM_AVAILABLE, and LibreOffice's
// soffice when found.
QString convert_doc_to_docx(const QString& doc_path, const std::optional<QString>& soffice);

// True when convert_doc_to_docx has a converter to try on this system.
bool doc_conversion_available(const std::optional<QString>& soffice);

}  // namespace lx
