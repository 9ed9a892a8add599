#pragma once

#include <QString>

namespace lx {

// The system temporary folder. Qt gives an empty path when TMPDIR names a folder that does
// not exist; then the platform's standard one is used, never the working folder or "/".
QString system_temp_folder();

}  // namespace lx
