#include "ocr/ocr_language.h"

#include <QStringList>

#include "common/text.h"

namespace lx {

namespace {

struct ExactRule {
    QStringList values;
    const char* result;
};

// Names offered by the two tabs' menus and their usual spellings; compared exactly.
const ExactRule kMenuNames[] = {
    {{QStringLiteral("中文（简体+英文）"), QStringLiteral("中文(简体+英文)"),
      QStringLiteral("中文（中英混合）")},
     "chi_sim+eng"},
    {{QStringLiteral("中文（简体）"), QStringLiteral("中文(简体)"), QStringLiteral("简体中文")},
     "chi_sim"},
    {{QStringLiteral("中文（繁体）"), QStringLiteral("中文(繁体)"), QStringLiteral("繁体中文")},
     "chi_tra"},
    {{QStringLiteral("英文"), QStringLiteral("英语")}, "eng"},
};

// Codes and English names, compared in lower case. A bare Chinese code still reads the
// Latin letters that Chinese documents nearly always contain.
const ExactRule kCodeNames[] = {
    {{QStringLiteral("en"), QStringLiteral("eng"), QStringLiteral("english")}, "eng"},
    {{QStringLiteral("chi_sim"), QStringLiteral("zh"), QStringLiteral("zh_cn"),
      QStringLiteral("zh-cn"), QStringLiteral("zh_hans"), QStringLiteral("zh-hans"),
      QStringLiteral("chinese"), QStringLiteral("chi")},
     "chi_sim+eng"},
};

}  // namespace

QString normalize_ocr_lang(const std::optional<QString>& user_value) {
    const QString raw = trim_ws(user_value.value_or(QString()));
    if (raw.isEmpty()) return kDefaultOcrLang;
    for (const ExactRule& rule : kMenuNames) {
        if (rule.values.contains(raw)) return QString::fromLatin1(rule.result);
    }
    const QString lower = raw.toLower();
    for (const ExactRule& rule : kCodeNames) {
        if (rule.values.contains(lower)) return QString::fromLatin1(rule.result);
    }
    if (raw.contains(QStringLiteral("中文"))) return kDefaultOcrLang;
    return raw;
}

}  // namespace lx
