#pragma once

#include "ocr/ocr_engine.h"

class QComboBox;
class QWidget;

namespace lx {

// The 识别引擎 drop-down of both tabs: 自动 (the default), PaddleOCR, Tesseract.
QComboBox* make_engine_menu(int font_size, QWidget* parent);
OcrEngine engine_of(const QComboBox* menu);

}  // namespace lx
