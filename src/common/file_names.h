#pragma once

#include <QString>

namespace lx {

// The last path component, and its parts: the extension starts at the last dot, a dot that
// only dots precede does not start one (".pdf" is a name without an extension). ext is
// lower-cased with its dot, or empty. The one rule for extensions: the lists, the folder walk
// and the output names all use it.
QString file_name_of(const QString& path);
QString base_name_of(const QString& file_name);
QString extension_of(const QString& file_name);

}  // namespace lx
