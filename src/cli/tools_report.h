#pragma once

#include <QStringList>

#include "common/tool_paths.h"

namespace lx::cli {

// The start-up look-ups as lines "Tesseract: {path}", "tessdata: {path}", "Poppler: {path}"
// and "LibreOffice: {path}", "NOT FOUND" where a look-up found nothing.
QStringList tools_report(const ToolPaths& tools);

}  // namespace lx::cli
