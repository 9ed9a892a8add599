#include "app/image_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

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
    h->addWidget(open_folder_check());
    h->addStretch(1);
    lay_out(row, nullptr);
}

BatchRequest ImageTab::request() const {
    BatchRequest r;
    r.kind = BatchKind::Images;
    r.items = task_list()->paths();
    r.out_dir = output_row()->folder();
    r.lang = language_menu_->currentText();
    return r;
}

}  // namespace lx
