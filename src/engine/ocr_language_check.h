#pragma once

#include <QString>
#include <optional>

#include "engine/batch_runners.h"

namespace lx {

// Checked when a batch is about to start, once per batch: when the batch may need OCR (an
// image batch always; a document batch whose list holds a PDF and whose target is not PDF),
// every language of its normalised "+"-list must have Tesseract data. Returns the message that
// keeps the batch from starting, or nothing. Without Tesseract, or when it cannot list its
// languages, nothing is refused here: each file then fails with Tesseract's own message.
std::optional<QString> missing_ocr_language(const DocBatchSettings& settings);
std::optional<QString> missing_ocr_language(const ImageBatchSettings& settings);

}  // namespace lx
