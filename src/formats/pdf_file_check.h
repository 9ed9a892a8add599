#pragma once

#include <QString>

namespace lx {

// Looks at a file before a PDF library does: it must exist, be readable, hold bytes and carry
// the "%PDF-" marker in its first kilobyte (where PDF readers accept it). Throws lx::Error
// naming the problem, and for a mislabelled file what it seems to be instead (a PNG picture,
// a ZIP package, ...), so the user is not left with a parser's complaint.
void check_pdf_file(const QString& pdf_path);

}  // namespace lx
