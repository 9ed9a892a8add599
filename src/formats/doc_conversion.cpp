#include "formats/doc_conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "common/errors.h"
#include "common/startup_values.h"
#include "formats/doc_sniff.h"
#include "formats/office_session.h"
#include "formats/word_automation.h"
#include "formats/word_com_automation.h"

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

QString convert_doc_to_docx(const QString& doc_path, const DocConverters& converters) {
    if (!converters.word && !converters.session && !converters.soffice) {
        throw Error(QStringLiteral(
            "处理 DOC 文件需要 Windows 系统、已安装的 Microsoft Word 以及 COM 自动化客户端，"
            "或者已安装的 LibreOffice（DOC processing needs Windows with Microsoft Word installed "
            "and its COM automation client, or LibreOffice）"));
    }
    if (!converters.content_checked && convertible_doc_kind(doc_path) == DocKind::Docx) {
        return handed_over_copy(doc_path);
    }
    if (converters.word) {
        try {
            return convert_doc_to_docx_via_word(doc_path, *converters.word);
        } catch (const WordStartError&) {
            if (!converters.soffice && !converters.session) throw;
        }
    }
    if (converters.session) {
        return converters.session->convert(doc_path, OfficeTarget::Docx, converters.stop);
    }
    return convert_doc_to_docx_via_libreoffice(doc_path, *converters.soffice,
                                               converters.libreoffice_timeout_ms, converters.stop);
}

QString convert_doc_to_docx(const QString& doc_path, const std::optional<QString>& soffice,
                            OfficeSession* session, const StopFlag* stop, bool content_checked) {
    DocConverters converters;
    converters.content_checked = content_checked;
    converters.soffice = soffice;
    converters.session = session;
    converters.stop = stop;
#ifdef Q_OS_WIN
    std::unique_ptr<WordAutomationFactory> word;
    if (word_automation_available()) {
        word = make_com_word_automation();
        converters.word = word.get();
    }
#endif
    return convert_doc_to_docx(doc_path, converters);
}

bool doc_conversion_available(const std::optional<QString>& soffice) {
    return word_automation_available() || soffice.has_value();
}

}  // namespace lx
