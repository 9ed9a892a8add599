#pragma once

#include <QString>
#include <functional>

// Output files and their names: nothing is ever overwritten, and a name is taken only by a
// complete file.
namespace lx {

// "{base}.{ext}" or "{base}({n}).{ext}" (n > 0), with the base shortened at a character
// boundary when the whole name would pass the file system's limit on one name (255 bytes
// here, 255 UTF-16 units on Windows), so that a long source name can still be converted and
// numbered. The extension and the number are kept whole.
QString output_file_name(const QString& base, const QString& ext_no_dot, qint64 n);

// Writes a new output file and gives it the first free name among output_file_name(base, ext,
// 0, 1, 2 ...) in out_dir, which must exist. `write` fills a temporary file with a short name
// in out_dir, the only temporary file of the output; only the complete file is then moved under
// the name, which is claimed atomically: a name taken by anyone, even by another run a moment
// before, is skipped, never replaced. Returns the final path (native separators).
// A failed write removes the temporary file and rethrows; an lx::Error that names the
// temporary file names the output "{base}.{ext}" instead.
QString save_new_output(const QString& out_dir, const QString& base, const QString& ext_no_dot,
                        const std::function<void(const QString& temp_path)>& write);

// Creates a new folder named `name` in out_dir (which must exist), or "{name}(1)", "{name}(2)",
// ... when the name is taken, and returns its path (native separators).
QString create_new_folder(const QString& out_dir, const QString& name);

// Removes the temporary files of ours (".lx-XXXXXX.tmp", and the plan's ".lx-probe-*.tmp")
// from out_dir that a run killed while writing left behind: those no run holds a lock on
// (temp_file_in_use), a moment after they were made; where the file system keeps no locks,
// those older than an hour (younger ones may belong to a run still going).
void remove_stale_output_temps(const QString& out_dir);

}  // namespace lx
