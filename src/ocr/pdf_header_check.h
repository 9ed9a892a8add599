#pragma once

#include <QString>

namespace lx {

// Fails with a readable message when the file cannot be read or does not begin like a PDF
// ("%PDF-" within its first kilobyte, as PDF readers allow). PDF libraries "repair" almost
// anything into a document with no pages, which would pass for an empty PDF.
void require_pdf_header(const QString& pdf_path);

// The message for a PDF that needs a password to be opened.
QString encrypted_pdf_message(const QString& pdf_path);

}  // namespace lx
