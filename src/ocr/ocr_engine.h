#pragma once

#include <QString>
#include <optional>

#include "common/stop_flag.h"
#include "common/tool_paths.h"
#include "formats/pdf/ocr_text_layer.h"

namespace lx {

// Which recogniser reads the pages. Auto: PaddleOCR's PP-OCRv4 for Chinese (chi_sim, alone or
// with eng) when its models are installed, Tesseract for every other language and without them.
enum class OcrEngine { Auto, Paddle, Tesseract };

// "auto", "paddle", "tesseract" (any case); nothing for anything else.
std::optional<OcrEngine> parse_ocr_engine(const QString& text);
QString ocr_engine_key(OcrEngine engine);
// As the drop-down shows it: "自动", "PaddleOCR", "Tesseract".
QString ocr_engine_label(OcrEngine engine);

// The folder of the prepared PP-OCR models: LX_PPOCR_DIR when set (and then only there), else
// share/lanxu-docconv/ppocr
// beside the program's folder (an installed program, the .deb), then /usr/share and
// /usr/local/share (where scripts/install-deps.sh puts them). Nothing when no folder holds every
// file.
std::optional<QString> detect_ppocr_models();

// The engine a batch reading `lang` (Tesseract's "-l" value) uses when `wanted` is asked for,
// with the [WARN] line for the log when that differs from what was asked or from the usual
// choice (models missing); an empty warning otherwise. `tools` is updated to say it:
// ppocr_models is kept for PaddleOCR and cleared for Tesseract, which is how the recognitions
// further down know.
struct OcrEngineChoice {
    OcrEngine engine = OcrEngine::Tesseract;  // Paddle or Tesseract
    QString warning;
};
OcrEngineChoice choose_ocr_engine(OcrEngine wanted, const QString& lang, ToolPaths& tools);

// Whether the recognitions of a batch with these tools use PaddleOCR.
inline bool uses_paddle(const ToolPaths& tools) {
    return tools.ppocr_models.has_value();
}

// Reads the image file (PNG, JPEG, any format the image library reads, as it lies) with PP-OCR:
// its text, and when `layer_path` is given its invisible text layer written there at `dpi`
// (write_ocr_text_layer). Throws lx::Error on failure, with ocr_cancelled_message() when
// `cancel` was set.
QString paddle_read_file(const ToolPaths& tools, const QString& image_path, double dpi,
                         const StopFlag* cancel, const QString* layer_path);

}  // namespace lx
