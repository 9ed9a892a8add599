#include "formats/doc_conversion.h"

#include <memory>

#include "common/errors.h"
#include "common/startup_values.h"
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

}  // namespace

QString convert_doc_to_docx(const QString& doc_path, const DocConverters& converters) {
    if (converters.word) {
        try {
            return convert_doc_to_docx_via_word(doc_path, *converters.word);
        } catch (const WordStartError&) {
            if (!converters.soffice) throw;
        }
    }
    if (converters.soffice) {
        return convert_doc_to_docx_via_libreoffice(doc_path, *converters.soffice,
                                                   converters.libreoffice_timeout_ms);
    }
    throw Error(QStringLiteral(
        "处理 DOC 文件需要 Windows 系统、已安装的 Microsoft Word 以及 COM 自动化客户端，"
        "或者已安装的 LibreOffice（DOC processing needs Windows with Microsoft Word installed "
        "and its COM automation client, or LibreOffice）"));
}

QString convert_doc_to_docx(const QString& doc_path, const std::optional<QString>& soffice) {
    DocConverters converters;
    converters.soffice = soffice;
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
