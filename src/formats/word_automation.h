#pragma once

#include <QString>
#include <memory>

// Legacy .doc files are read only after Microsoft Word has saved them as DOCX. Word is driven
// through its automation object "Word.Application"; the few calls made on it are the interface
// below, so the conversion itself can be exercised without Word.
namespace lx {

// Codes from Word's object model.
inline constexpr int kWdFormatXMLDocument = 16;               // SaveAs FileFormat: DOCX
inline constexpr int kMsoAutomationSecurityForceDisable = 3;  // no macros in opened files
inline constexpr int kWdAlertsNone = 0;                       // DisplayAlerts: no message boxes

// Arguments of Documents.Open beyond the file name. An invisible Word that shows a dialog
// waits for ever, so every prompt Word could raise is answered in advance.
struct WordOpenOptions {
    bool confirm_conversions = false;
    bool read_only = true;
    bool add_to_recent_files = false;
    // Non-empty: a protected file fails at once instead of asking for its password.
    QString password_document;
};

// One opened document.
class WordDocument {
public:
    virtual ~WordDocument() = default;
    // Document.SaveAs(FileName, FileFormat).
    virtual void save_as(const QString& path, int file_format) = 0;
    // Document.Close, discarding changes.
    virtual void close() = 0;
};

// One running Word instance. Every call throws on failure, with Word's message where it gave one.
class WordApplication {
public:
    virtual ~WordApplication() = default;
    virtual void set_visible(bool visible) = 0;
    virtual void set_automation_security(int level) = 0;
    virtual void set_display_alerts(int level) = 0;
    // Documents.Open; `path` is absolute.
    virtual std::unique_ptr<WordDocument> open_document(const QString& path,
                                                        const WordOpenOptions& options) = 0;
    // Application.Quit, discarding changes of any document still open.
    virtual void quit() = 0;
};

// Starts Word instances: creating the automation object "Word.Application".
class WordAutomationFactory {
public:
    virtual ~WordAutomationFactory() = default;
    virtual std::unique_ptr<WordApplication> create_application() = 0;
};

// Start-up probe: can the COM automation client be loaded? Always false outside Windows.
bool probe_com_available();

// Has Word save `doc_path` as "temp.docx" in a new "doc_to_docx_…" folder in the system
// temporary folder and returns that file's path; the caller removes the file, then the folder.
// Refuses unless this is Windows and COM_AVAILABLE is set.
QString convert_doc_to_docx_via_word(const QString& doc_path);

// The same conversion with the given Word; no platform test. A new instance is started for the
// call and always quit before it returns; after a failure no folder is left behind.
QString convert_doc_to_docx_via_word(const QString& doc_path, WordAutomationFactory& factory);

}  // namespace lx
