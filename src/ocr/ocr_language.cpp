#include "ocr/ocr_language.h"

#include <QRegularExpression>

#include "common/text.h"

namespace lx {

const QList<OcrLanguage>& ocr_languages() {
    // A bare Chinese code still reads the Latin letters that Chinese documents nearly always
    // contain: the codes are spellings of the mix.
    static const QList<OcrLanguage> table = {
        {QStringLiteral("chi_sim+eng"),
         QStringLiteral("中文（简体+英文）"),
         {QStringLiteral("中文(简体+英文)"), QStringLiteral("中文（中英混合）"),
          QStringLiteral("chi_sim"), QStringLiteral("zh"), QStringLiteral("zh_cn"),
          QStringLiteral("zh-cn"), QStringLiteral("zh_hans"), QStringLiteral("zh-hans"),
          QStringLiteral("chinese"), QStringLiteral("chi")}},
        {QStringLiteral("chi_sim"),
         QStringLiteral("中文（简体）"),
         {QStringLiteral("中文(简体)"), QStringLiteral("简体中文")}},
        {QStringLiteral("chi_tra"),
         QStringLiteral("中文（繁体）"),
         {QStringLiteral("中文(繁体)"), QStringLiteral("繁体中文")}},
        {QStringLiteral("chi_sim_vert"), QStringLiteral("中文（简体竖排）"), {}},
        {QStringLiteral("chi_tra_vert"), QStringLiteral("中文（繁体竖排）"), {}},
        {QStringLiteral("eng"),
         QStringLiteral("英文"),
         {QStringLiteral("英语"), QStringLiteral("en"), QStringLiteral("eng"),
          QStringLiteral("english")}},
        {QStringLiteral("jpn"), QStringLiteral("日文"), {QStringLiteral("日语")}},
        {QStringLiteral("kor"), QStringLiteral("韩文"), {QStringLiteral("韩语")}},
        {QStringLiteral("deu"), QStringLiteral("德文"), {QStringLiteral("德语")}},
        {QStringLiteral("fra"), QStringLiteral("法文"), {QStringLiteral("法语")}},
        {QStringLiteral("spa"), QStringLiteral("西班牙文"), {QStringLiteral("西班牙语")}},
        {QStringLiteral("ita"), QStringLiteral("意大利文"), {QStringLiteral("意大利语")}},
        {QStringLiteral("por"), QStringLiteral("葡萄牙文"), {QStringLiteral("葡萄牙语")}},
        {QStringLiteral("rus"), QStringLiteral("俄文"), {QStringLiteral("俄语")}},
        {QStringLiteral("ara"), QStringLiteral("阿拉伯文"), {QStringLiteral("阿拉伯语")}},
        {QStringLiteral("tha"), QStringLiteral("泰文"), {QStringLiteral("泰语")}},
        {QStringLiteral("vie"), QStringLiteral("越南文"), {QStringLiteral("越南语")}},
        {QStringLiteral("mon"), QStringLiteral("蒙古文"), {QStringLiteral("蒙古语")}},
        {QStringLiteral("bod"), QStringLiteral("藏文"), {QStringLiteral("藏语")}},
        {QStringLiteral("uig"), QStringLiteral("维吾尔文"), {QStringLiteral("维吾尔语")}},
    };
    return table;
}

QStringList ocr_menu_language_names() {
    QStringList names;
    for (const OcrLanguage& language : ocr_languages()) {
        if (language.code == ocr_languages().front().code ||
            language.code == QLatin1String("chi_sim") || language.code == QLatin1String("eng")) {
            names.append(language.name);
        }
    }
    return names;
}

namespace {

// The code of a name or spelling of the table, or nothing.
std::optional<QString> code_of(const QString& value) {
    const QString lower = value.toLower();
    for (const OcrLanguage& language : ocr_languages()) {
        if (value == language.name || language.spellings.contains(value) ||
            language.spellings.contains(lower)) {
            return language.code;
        }
    }
    return std::nullopt;
}

// A code Tesseract could have data for: letters, digits and "_".
bool is_code_like(const QString& part) {
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_]+$"));
    return code.match(part).hasMatch();
}

}  // namespace

QString normalize_ocr_lang(const std::optional<QString>& user_value) {
    const QString raw = trim_ws(user_value.value_or(QString()));
    if (raw.isEmpty()) return QString();
    if (const std::optional<QString> code = code_of(raw)) return *code;
    // Any other Chinese name: the mix, the table's first entry.
    if (raw.contains(QStringLiteral("中文"))) return ocr_languages().front().code;
    // "日文+英文": each part on its own.
    QStringList parts;
    for (const QString& part : raw.split(QLatin1Char('+'))) {
        const QString p = trim_ws(part);
        parts.append(code_of(p).value_or(p));
    }
    return parts.join(QLatin1Char('+'));
}

std::optional<QString> unknown_ocr_language_message(const QString& lang) {
    QStringList unknown;
    for (const QString& part : lang.split(QLatin1Char('+'))) {
        const QString p = trim_ws(part);
        if (!p.isEmpty() && !is_code_like(p) && !unknown.contains(p)) unknown.append(p);
    }
    if (unknown.isEmpty()) return std::nullopt;
    QStringList known;
    for (const OcrLanguage& language : ocr_languages()) {
        known.append(language.code.contains(QLatin1Char('+'))
                         ? language.name
                         : ocr_language_display_name(language.code));
    }
    return QStringLiteral(
               "不认识的语言：%1。可用：%2（或 Tesseract 的语言代码，多种语言用 + 连接）")
        .arg(escape_controls(unknown.join(QStringLiteral("、"))), known.join(QStringLiteral("、")));
}

QString ocr_language_display_name(const QString& code) {
    for (const OcrLanguage& language : ocr_languages()) {
        if (language.code != code) continue;
        const QString& name = language.name;
        // "中文（繁体）" with its code inside its own brackets: "中文（繁体，chi_tra）".
        if (name.endsWith(QChar(0xFF09))) {
            return name.chopped(1) + QStringLiteral("，%1）").arg(code);
        }
        return QStringLiteral("%1（%2）").arg(name, code);
    }
    return code;
}

}  // namespace lx
