#pragma once

#include <QString>
#include <memory>

#include "common/errors.h"
#include "formats/office/automation_object.h"

// Legacy .doc files are read only after Microsoft Word has saved them as DOCX. Word is driven
// through its automation object "Word.Application".
namespace lx {

// Codes from Word's object model.
inline constexpr int kWdFormatXMLDocument = 16;               // SaveAs FileFormat: DOCX
inline constexpr int kMsoAutomationSecurityForceDisable = 3;  // no macros in opened files
inline constexpr int kWdAlertsNone = 0;                       // DisplayAlerts: no message boxes

// Starts Word instances: creates the automation object "Word.Application". The conversion
// below makes every call on it, so it can be exercised without Word.
class WordAutomationFactory {
public:
    virtual ~WordAutomationFactory() = default;
    // Never null: a Word that cannot be started is a failure.
    virtual std::unique_ptr<AutomationObject> create_application() = 0;
};

// Word could not be started at all (not installed, automation refused): nothing was opened,
// so another converter may take the file.
class WordStartError : public Error {
public:
    using Error::Error;
};

// Start-up probe: can the COM automation client be loaded? Always false outside Windows.
bool probe_com_available();

// Has Word save `doc_path` as "temp.docx" in a new "doc_to_docx_…" folder in the system
// temporary folder and returns that file's path; the caller removes the file, then the folder.
// Refuses unless this is Windows and COM_AVAILABLE is set.
QString convert_doc_to_docx_via_word(const QString& doc_path);

// The same conversion with the given Word; no platform test. A new instance is started for the
// call and always quit before it returns; after a failure no folder is left behind. A Word that
// cannot be started fails with WordStartError.
QString convert_doc_to_docx_via_word(const QString& doc_path, WordAutomationFactory& factory);

}  // namespace lx
