#pragma once

#include <QString>

namespace lx {

// Creates the folder that will hold the file at path, with its missing parents. A path without
// a folder part is in the current folder and needs nothing.
void make_parent_folder(const QString& path);

}  // namespace lx
