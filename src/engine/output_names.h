#pragma once

#include <QString>

namespace lx {

// The first free name among "{base}.{ext}", "{base}(1).{ext}", "{base}(2).{ext}", ... in
// out_dir. A file or a folder of that name counts as taken; nothing is reserved.
QString unique_out_path(const QString& out_dir, const QString& base, const QString& ext_no_dot);

// The last path component, and its parts: the extension starts at the last dot, a leading dot
// does not start one. ext is lower-cased with its dot, or empty.
QString file_name_of(const QString& path);
QString base_name_of(const QString& file_name);
QString extension_of(const QString& file_name);

}  // namespace lx
