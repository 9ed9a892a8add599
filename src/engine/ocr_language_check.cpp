#include "engine/ocr_language_check.h"

#include "engine/output_names.h"
#include "ocr/ocr_language.h"
#include "ocr/ocr_language_data.h"

namespace lx {

namespace {

std::optional<QString> check(const QString& lang_raw) {
    const std::optional<QStringList> installed = installed_ocr_languages();
    if (!installed) return std::nullopt;
    return missing_ocr_language_message(normalize_ocr_lang(lang_raw), *installed);
}

}  // namespace

std::optional<QString> missing_ocr_language(const DocBatchSettings& s) {
    if (s.target.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) return std::nullopt;
    for (const QString& item : s.items) {
        if (extension_of(file_name_of(item)) == QLatin1String(".pdf")) return check(s.lang_raw);
    }
    return std::nullopt;
}

std::optional<QString> missing_ocr_language(const ImageBatchSettings& s) {
    return check(s.lang_raw);
}

}  // namespace lx
