#pragma once

#include "app/batch_tab.h"

class QComboBox;

namespace lx {

// "图片文字提取": images to text files, or to searchable PDFs, by OCR.
class ImageTab : public BatchTab {
    Q_OBJECT

public:
    explicit ImageTab(const DesktopDialogs& dialogs, QWidget* parent = nullptr);

    BatchRequest request() const override;
    Target target() const override;

    QComboBox* language_menu() const { return language_menu_; }
    // 识别引擎: "自动", "PaddleOCR", "Tesseract".
    QComboBox* engine_menu() const { return engine_menu_; }
    // "TXT" or "可搜索 PDF".
    QComboBox* output_menu() const { return output_menu_; }
    // "合并为一个 PDF": open only while the output is a PDF.
    QCheckBox* merge_check() const { return merge_check_; }

    // Row 0 of the options grid holds OCR 语言 in column 0; this column beside it is free.
    static constexpr int kLanguageFreeColumn = 1;

private:
    QComboBox* language_menu_ = nullptr;
    QComboBox* engine_menu_ = nullptr;
    QComboBox* output_menu_ = nullptr;
    QCheckBox* merge_check_ = nullptr;
};

}  // namespace lx
