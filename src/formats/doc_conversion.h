#pragma once

#include <QString>
#include <optional>

#include "common/stop_flag.h"
#include "formats/libreoffice_doc.h"

// Which program turns a legacy .doc into the DOCX the routes read: Microsoft Word where its
// automation is available (Windows), otherwise LibreOffice — the batch's OfficeSession when
// there is one, else a LibreOffice started for this file alone.
namespace lx {

class OfficeSession;
class WordAutomationFactory;

struct DocConverters {
    WordAutomationFactory* word = nullptr;  // null: no Word automation on this system
    std::optional<QString> soffice;         // LibreOffice's soffice, when found
    int libreoffice_timeout_ms = kLibreOfficeTimeoutMs;
    OfficeSession* session = nullptr;  // the batch's LibreOffice: used instead of soffice
    const StopFlag* stop = nullptr;    // cancels a LibreOffice conversion (ConversionStopped)
    bool content_checked = false;      // the caller checked the content: a DOC, RTF, HTML or XML
};

// The temporary DOCX made from doc_path, in a folder of its own: the caller removes the file,
// then its folder. The file's content is checked first (sniff_doc_file): an empty file, a
// password-protected DOC and one that is no Word file fail with doc_kind_failure's message; a
// DOCX named .doc is handed over as a copy; RTF, HTML and Word XML go to the converter like a
// DOC. Word first; LibreOffice when there is no Word automation or Word cannot be started.
// With neither, fails with a message that names both. ConversionStopped: the stop flag was
// set during LibreOffice's conversion.
QString convert_doc_to_docx(const QString& doc_path, const DocConverters& converters);

// The same with this system's converters: Word on Windows when COM_AVAILABLE, then the
// session when given, else LibreOffice's soffice when found.
QString convert_doc_to_docx(const QString& doc_path, const std::optional<QString>& soffice,
                            OfficeSession* session = nullptr, const StopFlag* stop = nullptr,
                            bool content_checked = false);

// True when convert_doc_to_docx has a converter to try on this system.
bool doc_conversion_available(const std::optional<QString>& soffice);

}  // namespace lx
