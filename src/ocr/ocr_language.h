#pragma once

#include <QString>
#include <optional>

namespace lx {

// The languages Tesseract is given when the user named none.
inline const QString kDefaultOcrLang = QStringLiteral("chi_sim+eng");

// Maps what the user picked or typed as an OCR language ("中文（简体）", "English", "zh-cn",
// "jpn+eng" ...) to the value of Tesseract's "-l" option. Unknown values pass through as typed.
QString normalize_ocr_lang(const std::optional<QString>& user_value);

}  // namespace lx
