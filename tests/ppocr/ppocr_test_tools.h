#pragma once

#include <QString>
#include <optional>

namespace lx::test {

// The installed PP-OCR models (scripts/install-deps.sh), or nothing.
std::optional<QString> ppocr_models_dir();

// 1 - edit distance / reference length, white space removed from both.
double char_accuracy(const QString& reference, const QString& read);

// The file's text, UTF-8.
QString read_text(const QString& path);

}  // namespace lx::test
