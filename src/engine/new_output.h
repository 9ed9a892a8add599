#pragma once

#include <QString>
#include <functional>

namespace lx {

// Writes a new output file and gives it the first free name among "{base}.{ext}",
// "{base}(1).{ext}", ... in out_dir (created with its parents when missing). `write` fills a
// temporary file with a short name in out_dir; only the complete file is then moved under the
// name, which is claimed atomically: a name taken by anyone, even by another run a moment
// before, is skipped, never replaced. Returns the final path (native separators).
// A failed write removes the temporary file and rethrows; an lx::Error that names the
// temporary file names the output "{base}.{ext}" instead.
QString save_new_output(const QString& out_dir, const QString& base, const QString& ext_no_dot,
                        const std::function<void(const QString& temp_path)>& write);

// Creates a new folder named `name` in out_dir, or "{name}(1)", "{name}(2)", ... when the name
// is taken, and returns its path (native separators).
QString create_new_folder(const QString& out_dir, const QString& name);

}  // namespace lx
