#pragma once

#include <QString>
#include <optional>

#include "common/stop_flag.h"
#include "formats/office/doc_sniff.h"

// Which program turns a legacy .doc into the DOCX the routes read: Microsoft Word where its
// automation is available (Windows), otherwise the batch's LibreOffice (its OfficeSession).
namespace lx {

class OfficeSession;
class WordAutomationFactory;

struct DocConverters {
    WordAutomationFactory* word = nullptr;  // null: no Word automation on this system
    OfficeSession* session = nullptr;       // the batch's LibreOffice; null: none was found
    const StopFlag* stop = nullptr;         // cancels a LibreOffice conversion (ConversionStopped)
    // The content check's answer when the caller has it: the file is not read again.
    std::optional<DocKind> known = {};
};

// A new folder for a DOCX handed to a caller, who removes it: "lx_docx_{pid}_XXXXXX" in the
// system temporary folder, so that a later start removes it (remove_stale_scratch_dirs) when
// this process died before its caller could.
QString new_handover_folder();

// The temporary DOCX made from doc_path, in a folder of its own: the caller removes the file,
// then its folder. The file's content is checked first (sniff_doc_file): an empty file, a
// password-protected DOC and one that is no Word file fail with doc_kind_failure's message; a
// DOCX named .doc is handed over as a copy; RTF, HTML and Word XML go to the converter like a
// DOC. Word first; LibreOffice when there is no Word automation or Word cannot be started.
// With neither, fails with a message that names both. ConversionStopped: the stop flag was
// set during LibreOffice's conversion.
QString convert_doc_to_docx(const QString& doc_path, const DocConverters& converters);

// The same with this system's Word (on Windows when COM_AVAILABLE) in converters.word, then
// the batch's LibreOffice session when there is one.
QString convert_doc_with_system_word(const QString& doc_path, DocConverters converters);

// True when convert_doc_to_docx has a converter to try: Word's automation, or the session.
bool doc_conversion_available(const OfficeSession* session);

}  // namespace lx
