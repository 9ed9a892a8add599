#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lx {

// One OCR language as this program names it, the one table of them: the menus offer the
// names, the plan reads names and spellings, the messages show names with codes.
struct OcrLanguage {
    QString code;           // Tesseract's "-l" value: "chi_sim", or a "+"-list for a mix
    QString name;           // "中文（简体）", "英文", "日文"
    QStringList spellings;  // other ways it is written: exact, or lower case for Latin text
};
const QList<OcrLanguage>& ocr_languages();

// What Tesseract is given by a caller outside a batch that names no language: the table's
// first entry, the Chinese-and-English mix. A batch never relies on it: plan_batch gives every
// batch its kind's default.
inline const QString kDefaultOcrLang = ocr_languages().front().code;
// The names the image tab's menu offers, in its order: the mix, simplified Chinese, English.
QStringList ocr_menu_language_names();

// Maps what the user picked or typed as an OCR language ("中文（简体）", "English", "zh-cn",
// "日文+英文", "jpn+eng" ...) to the value of Tesseract's "-l" option: names and spellings of
// the table, parts of a "+"-list each on their own, anything else holding "中文" as the
// Chinese-and-English mix. Other values pass through as typed; empty for an empty entry (the
// batch then takes its kind's default).
QString normalize_ocr_lang(const std::optional<QString>& user_value);

// For a normalised value: "不认识的语言：火星文。可用：中文（简体+英文）、中文（简体，chi_sim）、…"
// when a part of it is neither a name of the table nor a code Tesseract could know (letters,
// digits and "_"); nothing otherwise.
std::optional<QString> unknown_ocr_language_message(const QString& lang);

// A language as the user reads it, its name with its code: "日文（jpn）", "中文（繁体，chi_tra）";
// a code without a name as it is.
QString ocr_language_display_name(const QString& code);

}  // namespace lx
