#include "app/start_stop_row.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/ui_style.h"

namespace lx {

StartStopRow::StartStopRow(const QString& start_text, QWidget* parent) : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 8);
    h->setSpacing(0);
    start_ = ui::make_button(start_text, 16, "#008CBA", 12, this);
    stop_ = ui::make_button(QStringLiteral("停止"), 12, "#9E9E9E", 12, this);
    h->addWidget(ui::padded(start_, 8, 0, 8, 0));
    h->addWidget(ui::padded(stop_, 8, 0, 8, 0));
    set_busy(false);
    connect(start_, &QPushButton::clicked, this, &StartStopRow::startClicked);
    connect(stop_, &QPushButton::clicked, this, &StartStopRow::stopClicked);
}

void StartStopRow::set_busy(bool busy) {
    start_->setEnabled(!busy);
    stop_->setEnabled(busy);
}

}  // namespace lx
