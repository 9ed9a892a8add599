#pragma once

#include "app/batch_tab.h"

class QComboBox;

namespace lx {

// "图片文字提取": images to text files by OCR.
class ImageTab : public BatchTab {
    Q_OBJECT

public:
    explicit ImageTab(const DesktopDialogs& dialogs, QWidget* parent = nullptr);

    BatchRequest request() const override;

    QComboBox* language_menu() const { return language_menu_; }

private:
    QComboBox* language_menu_ = nullptr;
};

}  // namespace lx
