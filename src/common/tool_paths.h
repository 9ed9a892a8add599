#pragma once

#include <QString>
#include <optional>

namespace lx {

// Where the outside programs were found at start-up; absent: not found. Passed to every call
// that runs one of them.
struct ToolPaths {
    std::optional<QString> tesseract;    // the Tesseract executable
    std::optional<QString> tessdata;     // its language-data folder
    std::optional<QString> poppler_bin;  // the folder of pdftoppm, pdftotext and pdfinfo
    std::optional<QString> soffice;      // LibreOffice, for DOC files without Word
};

}  // namespace lx
