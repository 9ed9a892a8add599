#pragma once

#include <QString>

namespace lx {

// Looks at a file before a PDF library does: it must exist, be readable, hold bytes and carry
// the "%PDF-" marker in its first kilobyte (where PDF readers accept it). Throws lx::Error
// naming the problem, and for a mislabelled file what it seems to be instead (a PNG picture,
// a ZIP package, ...), so the user is not left with a parser's complaint.
void check_pdf_file(const QString& pdf_path);

// `problem` followed by the file's name ("PDF 文件已损坏，无法打开：报告.pdf"): every reason a
// PDF cannot be read names the file, also where the message travels without its path.
QString pdf_file_message(const QString& problem, const QString& pdf_path);

// The message for a PDF that cannot be opened without its user password.
QString pdf_password_message(const QString& pdf_path);

}  // namespace lx
