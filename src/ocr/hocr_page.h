#pragma once

#include <QByteArray>

#include "formats/pdf/ocr_text_layer.h"

namespace lx {

// Reads Tesseract's hOCR of one image: the page's size (its bbox), and each line (ocr_line,
// ocr_header, ocr_caption, ocr_textfloat) with its box, text angle, baseline and words, in
// the order written. Throws lx::Error when the markup cannot be read.
OcrPage parse_hocr(const QByteArray& hocr);

}  // namespace lx
