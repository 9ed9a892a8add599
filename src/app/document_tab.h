#pragma once

#include "app/batch_tab.h"

class QComboBox;
class QLineEdit;

namespace lx {

// "文件互转": documents to txt, docx or pdf, with the PDF OCR settings.
class DocumentTab : public BatchTab {
    Q_OBJECT

public:
    explicit DocumentTab(const DesktopDialogs& dialogs, QWidget* parent = nullptr);

    BatchRequest request() const override;

    QComboBox* format_menu() const { return format_menu_; }
    QCheckBox* extract_images_check() const { return extract_images_; }
    QLineEdit* language_entry() const { return language_; }
    // 识别引擎: "自动", "PaddleOCR", "Tesseract".
    QComboBox* engine_menu() const { return engine_menu_; }
    QLineEdit* dpi_entry() const { return dpi_; }
    QCheckBox* force_ocr_check() const { return force_ocr_; }
    // "保留原版式", shown for target pdf: Word documents through LibreOffice's PDF export.
    QCheckBox* keep_layout_check() const { return keep_layout_; }

    // The OCR settings' grid: 语言 in columns 0 and 1, column kOcrFreeColumn free for one
    // more setting beside it, then DPI and 强制 OCR.
    static constexpr int kOcrFreeColumn = 2;
    QGridLayout* ocr_grid() const { return ocr_grid_; }

    // Whether LibreOffice was found: the layout tick is then on by default; otherwise it is off,
    // disabled, and its tooltip says why.
    void set_layout_available(bool available);

protected:
    Target target() const override;

private:
    QWidget* make_options();
    QWidget* make_ocr_settings();

    QComboBox* format_menu_ = nullptr;
    QCheckBox* extract_images_ = nullptr;
    QLineEdit* language_ = nullptr;
    QComboBox* engine_menu_ = nullptr;
    QLineEdit* dpi_ = nullptr;
    QCheckBox* force_ocr_ = nullptr;
    QCheckBox* keep_layout_ = nullptr;
    QGridLayout* ocr_grid_ = nullptr;
};

}  // namespace lx
