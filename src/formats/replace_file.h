#pragma once

#include <QString>
#include <functional>

namespace lx {

// Writes the file at `path` by calling `write` with "{path}.tmp" beside it (same folder, so
// the same file system), then renames that over `path` in one step: a failed write leaves an
// existing output as it was and no temporary file behind. A stale "{path}.tmp" is replaced.
// The folder must exist. Throws lx::Error when the rename fails; rethrows what `write` throws.
void replace_file_from_temp(const QString& path,
                            const std::function<void(const QString& temp_path)>& write);

}  // namespace lx
