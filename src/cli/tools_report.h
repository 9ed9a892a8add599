#pragma once

#include <QStringList>

namespace lx::cli {

// The start-up look-ups as lines "Tesseract: {path}", "tessdata: {path}", "Poppler: {path}"
// and "LibreOffice: {path}", "NOT FOUND" where a look-up found nothing. Reads the start-up
// values.
QStringList tools_report();

}  // namespace lx::cli
