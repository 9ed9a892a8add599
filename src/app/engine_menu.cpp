#include "app/engine_menu.h"

#include <QComboBox>

#include "app/ui_style.h"

namespace lx {

QComboBox* make_engine_menu(int font_size, QWidget* parent) {
    QComboBox* menu =
        ui::make_menu({ocr_engine_label(OcrEngine::Auto), ocr_engine_label(OcrEngine::Paddle),
                       ocr_engine_label(OcrEngine::Tesseract)},
                      11, parent);
    menu->setFont(ui::font(font_size));
    menu->setToolTip(
        QStringLiteral("自动：中文用 PaddleOCR（已安装模型时），其他语言用 Tesseract"));
    return menu;
}

OcrEngine engine_of(const QComboBox* menu) {
    switch (menu->currentIndex()) {
        case 1:
            return OcrEngine::Paddle;
        case 2:
            return OcrEngine::Tesseract;
        default:
            return OcrEngine::Auto;
    }
}

}  // namespace lx
