#include "formats/office/word_automation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "common/errors.h"
#include "common/startup_values.h"
#include "common/temp_folder.h"
#include "formats/office/word_com_automation.h"

namespace lx {
namespace {

// Word fails a protected file with this password instead of prompting for the real one.
const char* const kDummyPassword = "lx-no-password";

QString refusal_message() {
    return QStringLiteral(
        "处理 DOC 文件需要 Windows 系统、已安装的 Microsoft Word 以及 COM 自动化客户端"
        "（DOC processing needs Windows with Microsoft Word installed and its COM automation "
        "client）");
}

constexpr int kWdDoNotSaveChanges = 0;

// Application.Quit(SaveChanges). A failure of Quit must not hide the error that brought us
// here, nor fail a finished save.
void quit_quietly(AutomationObject& word) {
    try {
        word.call(QStringLiteral("Quit"), {kWdDoNotSaveChanges});
    } catch (...) {
    }
}

}  // namespace

bool probe_com_available() {
#ifdef Q_OS_WIN
    return com_client_loads();
#else
    return false;
#endif
}

QString convert_doc_to_docx_via_word(const QString& doc_path) {
#ifdef Q_OS_WIN
    if (COM_AVAILABLE) {
        const std::unique_ptr<WordAutomationFactory> factory = make_com_word_automation();
        return convert_doc_to_docx_via_word(doc_path, *factory);
    }
#else
    Q_UNUSED(doc_path);
#endif
    throw Error(refusal_message());
}

QString convert_doc_to_docx_via_word(const QString& doc_path, WordAutomationFactory& factory) {
    // A failure to start Word keeps its message: there is nothing to quit or remove yet.
    std::unique_ptr<AutomationObject> word;
    try {
        word = factory.create_application();
    } catch (const std::exception& e) {
        throw WordStartError(error_text(e));
    }
    if (!word) {
        throw WordStartError(QStringLiteral("无法启动 Microsoft Word"));
    }

    // Declared outside the try block so that Word has quit before a failed folder is removed.
    std::optional<QTemporaryDir> folder;
    QString target;
    try {
        word->put_property(QStringLiteral("Visible"), false);
        // Before anything is opened: a document must not run its macros or raise a dialog.
        word->put_property(QStringLiteral("AutomationSecurity"),
                           kMsoAutomationSecurityForceDisable);
        word->put_property(QStringLiteral("DisplayAlerts"), kWdAlertsNone);

        folder.emplace(system_temp_folder() + QStringLiteral("/doc_to_docx_XXXXXX"));
        if (!folder->isValid()) {
            throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(folder->errorString()));
        }
        target = folder->filePath(QStringLiteral("temp.docx"));

        const QString source = QDir::cleanPath(QFileInfo(doc_path).absoluteFilePath());
        const std::unique_ptr<AutomationObject> documents =
            word->object(QStringLiteral("Documents"));
        // Documents.Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles,
        // PasswordDocument): an invisible Word that shows a dialog waits for ever, so every
        // prompt is answered in advance, and a protected file fails at once on the dummy
        // password instead of asking for the real one.
        const std::unique_ptr<AutomationObject> document = documents->object(
            QStringLiteral("Open"), {QDir::toNativeSeparators(source), false, true, false,
                                     QString::fromLatin1(kDummyPassword)});
        // Word 2010 and later name the method SaveAs2; older versions only know SaveAs.
        const QString save_as = document->has_member(QStringLiteral("SaveAs2"))
                                    ? QStringLiteral("SaveAs2")
                                    : QStringLiteral("SaveAs");
        document->call(save_as, {QDir::toNativeSeparators(target), kWdFormatXMLDocument});
        document->call(QStringLiteral("Close"), {kWdDoNotSaveChanges});
    } catch (...) {
        quit_quietly(*word);
        throw;
    }
    quit_quietly(*word);

    // Callers are promised a complete DOCX; a save that reported success is not proof of one.
    const QFileInfo written(target);
    if (!written.isFile() || written.size() == 0) {
        throw Error(QStringLiteral("Microsoft Word 未生成 DOCX 文件：%1").arg(doc_path));
    }
    folder->setAutoRemove(false);
    return target;
}

}  // namespace lx
