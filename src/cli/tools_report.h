#pragma once

#include <QStringList>

namespace lx::cli {

// The three start-up look-ups as lines "Tesseract: {path}", "tessdata: {path}" and
// "Poppler: {path}", "NOT FOUND" where a look-up found nothing. Reads the start-up values.
QStringList tools_report();

}  // namespace lx::cli
