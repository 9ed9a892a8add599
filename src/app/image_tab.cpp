#include "app/image_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "app/engine_menu.h"
#include "app/output_folder_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"

namespace lx {

ImageTab::ImageTab(const DesktopDialogs& dialogs, QWidget* parent)
    : BatchTab(BatchKind::Images, dialogs, parent) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(ui::make_label(QStringLiteral("OCR 语言："), 11, row));
    language_menu_ = ui::make_menu({QStringLiteral("中文（简体+英文）"),
                                    QStringLiteral("中文（简体）"), QStringLiteral("英文")},
                                   18, row);
    h->addWidget(ui::padded(language_menu_, 6, 0, 18, 0));
    h->addWidget(ui::make_label(QStringLiteral("识别引擎："), 11, row));
    engine_menu_ = make_engine_menu(11, row);
    h->addWidget(ui::padded(engine_menu_, 6, 0, 18, 0));
    h->addWidget(ui::make_label(QStringLiteral("输出："), 11, row));
    output_menu_ = ui::make_menu({QStringLiteral("TXT"), QStringLiteral("可搜索 PDF")}, 10, row);
    h->addWidget(ui::padded(output_menu_, 6, 0, 18, 0));
    merge_check_ = ui::make_check(QStringLiteral("合并为一个 PDF"), 11, row);
    merge_check_->setEnabled(false);
    h->addWidget(ui::padded(merge_check_, 0, 0, 18, 0));
    h->addWidget(open_folder_check());
    h->addWidget(ui::padded(keep_folders_check(), 18, 0, 0, 0));
    h->addStretch(1);
    lay_out(row, nullptr);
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
