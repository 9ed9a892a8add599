#include "app/image_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "app/engine_menu.h"
#include "app/output_folder_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
#include "ocr/ocr_language.h"

namespace lx {

ImageTab::ImageTab(const DesktopDialogs& dialogs, QWidget* parent)
    : BatchTab(BatchKind::Images, dialogs, parent) {
    // Row 0: OCR 语言 and 识别引擎; row 1: 输出 and the
    // merge tick that goes with it; below them the common ticks.
    QWidget* frame = make_options_frame(2);
    QGridLayout* grid = options_grid();
    language_menu_ = ui::make_menu(ocr_menu_language_names(), 0, frame);
    grid->addWidget(labelled(QStringLiteral("OCR 语言："), language_menu_), 0, 0, Qt::AlignLeft);
    engine_menu_ = make_engine_menu(11, frame);
    grid->addWidget(labelled(QStringLiteral("识别引擎："), engine_menu_), 0, kLanguageFreeColumn,
                    Qt::AlignLeft);
    output_menu_ = ui::make_menu({QStringLiteral("TXT"), QStringLiteral("可搜索 PDF")}, 0, frame);
    grid->addWidget(labelled(QStringLiteral("输出："), output_menu_), 1, 0, Qt::AlignLeft);
    merge_check_ = ui::make_check(QStringLiteral("合并为一个 PDF"), 11, frame);
    merge_check_->setEnabled(false);
    grid->addWidget(merge_check_, 1, 1, Qt::AlignLeft);
    lay_out(frame, nullptr);
    connect(output_menu_, &QComboBox::currentIndexChanged, this, [this](int index) {
        merge_check_->setEnabled(index == 1);
        // 图片OCR输出_TXT or 图片OCR输出_PDF, unless the user chose a folder.
        refresh_default_output();
    });
}

BatchRequest ImageTab::request() const {
    BatchRequest r = base_request();
    r.lang = language_menu_->currentText();
    r.ocr_engine = engine_of(engine_menu_);
    r.merge_pdf = r.target == Target::Pdf && merge_check_->isChecked();
    return r;
}

Target ImageTab::target() const {
    return output_menu_->currentIndex() == 1 ? Target::Pdf : Target::Txt;
}

}  // namespace lx
