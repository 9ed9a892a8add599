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
    // The prepared PP-OCR models' folder. A batch's plan clears it when its pages are read by
    // Tesseract (choose_ocr_engine), so that set means "read with PaddleOCR".
    std::optional<QString> ppocr_models;
};

}  // namespace lx
