#pragma once

#include <QString>
#include <functional>

namespace lx {

// Writes the file at `path` by calling `write` with a new temporary file beside it (same
// folder, so the same file system; a short name, so a long output name never grows past the
// limit), then renames that over `path` in one step: a failed write leaves an existing output
// as it was and no temporary file behind. The folder must exist. An lx::Error from `write` that
// names the temporary file names `path` instead. Throws lx::Error when the rename fails; rethrows
// what `write` throws.
void replace_file_from_temp(const QString& path,
                            const std::function<void(const QString& temp_path)>& write);

}  // namespace lx
