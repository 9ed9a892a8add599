#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The steps of the tool look-ups, open to their tests.
namespace lx::detail {

bool safe_exists(const std::optional<QString>& p);
QStringList candidate_base_dirs();
bool is_ascii_path(const QString& p);
std::optional<QString> win_short_path(const QString& path);
std::optional<QString> find_tessdata_dir(const std::optional<QString>& tesseract_cmd);
// Also sets the environment variable TESSDATA_PREFIX to the folder it returns.
std::optional<QString> ensure_tessdata_ready(const std::optional<QString>& tesseract_cmd);

}  // namespace lx::detail
