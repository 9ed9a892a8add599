#pragma once

#include <QString>
#include <optional>

#include "common/tool_paths.h"

// Finds Tesseract, its language data, the Poppler tools and LibreOffice once at start-up. Nothing
// here reports an error: each look-up ends with a path or with nothing.
namespace lx {

// The folder of the running program, the first place tools are looked for. main() sets it;
// tests point it at a temporary tree. Empty means unknown.
void set_program_dir(const QString& dir);

std::optional<QString> detect_tesseract_cmd();
std::optional<QString> detect_poppler_bin();
// LibreOffice's soffice, which converts DOC files where Word automation is not available:
// the environment variable SOFFICE_CMD when it names an existing path, then "soffice" or
// "libreoffice" on the search path, then the installers' fixed places.
std::optional<QString> detect_soffice_cmd();

// Where the language data is copied when its own path is not plain ASCII.
QString tessdata_copy_dir();

// Runs the look-ups in order: Tesseract, its language data, Poppler, LibreOffice.
ToolPaths discover_tools();

}  // namespace lx
