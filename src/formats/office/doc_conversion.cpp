#include "formats/office/doc_conversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "common/errors.h"
#include "common/startup_values.h"
#include "common/temp_folder.h"
#include "formats/office/doc_sniff.h"
#include "formats/office/office_session.h"
#include "formats/office/word_automation.h"
#include "formats/office/word_com_automation.h"

namespace lx {

namespace {

bool word_automation_available() {
#ifdef Q_OS_WIN
    return COM_AVAILABLE;
#else
    return false;
#endif
}

// A DOCX named .doc needs no converter: a copy is handed over as a converted file would be.
QString handed_over_copy(const QString& docx_path) {
    const QString folder = new_handover_folder();
    const QString copy = QDir(folder).filePath(QStringLiteral("temp.docx"));
    QFile original(docx_path);
    if (!original.copy(copy)) {
        const QString why = original.errorString();
        QDir().rmdir(folder);
        throw Error(QStringLiteral("无法读取文件：%1（%2）").arg(docx_path, why));
    }
    return copy;
}

}  // namespace

QString new_handover_folder() {
    QTemporaryDir folder(system_temp_folder() + QStringLiteral("/lx_docx_") +
                         QString::number(QCoreApplication::applicationPid()) +
                         QStringLiteral("_XXXXXX"));
    if (!folder.isValid()) {
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(folder.errorString()));
    }
    folder.setAutoRemove(false);
    return folder.path();
}

QString convert_doc_to_docx(const QString& doc_path, const DocConverters& converters) {
    if (!converters.word && !converters.session) {
        throw Error(QStringLiteral(
            "处理 DOC 文件需要 Windows 系统、已安装的 Microsoft Word 以及 COM 自动化客户端，"
            "或者已安装的 LibreOffice（DOC processing needs Windows with Microsoft Word installed "
            "and its COM automation client, or LibreOffice）"));
    }
    const DocKind kind = converters.known ? *converters.known : convertible_doc_kind(doc_path);
    if (kind == DocKind::Docx) return handed_over_copy(doc_path);
    if (converters.word) {
        try {
            return convert_doc_to_docx_via_word(doc_path, *converters.word);
        } catch (const WordStartError&) {
            if (!converters.session) throw;
        }
    }
    return converters.session->convert(doc_path, OfficeTarget::Docx, converters.stop, kind);
}

QString convert_doc_with_system_word(const QString& doc_path, DocConverters converters) {
#ifdef Q_OS_WIN
    std::unique_ptr<WordAutomationFactory> word;
    if (word_automation_available()) {
        word = make_com_word_automation();
        converters.word = word.get();
    }
#endif
    return convert_doc_to_docx(doc_path, converters);
}

bool doc_conversion_available(const OfficeSession* session) {
    return word_automation_available() || session != nullptr;
}

}  // namespace lx
