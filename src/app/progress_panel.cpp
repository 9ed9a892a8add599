#include "app/progress_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/ui_style.h"

namespace lx {

namespace {

// The bar counts in tenths of a percent so that 33.3 % shows as such.
constexpr int kSteps = 1000;

}  // namespace

ProgressPanel::ProgressPanel(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 10);
    outer->setSpacing(0);
    QGroupBox* group = ui::make_group(title, 11);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    bar_ = new QProgressBar(group);
    bar_->setOrientation(Qt::Horizontal);
    bar_->setTextVisible(false);
    bar_->setRange(0, kSteps);
    bar_->setValue(0);
    v->addWidget(ui::padded(bar_, 10, 10, 10, 6));
    status_ = ui::make_label(QStringLiteral("待机…"), 10, group);
    status_->setAlignment(Qt::AlignCenter);
    v->addWidget(ui::padded(status_, 10, 0, 10, 10));
    outer->addWidget(group);
}

QString ProgressPanel::status() const {
    return status_->text();
}

double ProgressPanel::progress() const {
    return bar_->value() * 100.0 / kSteps;
}

void ProgressPanel::set_status(const QString& text) {
    status_->setText(text);
}

void ProgressPanel::show_status(const QString& text, std::optional<double> percent) {
    set_status(text);
    if (percent) set_progress(*percent);
}

void ProgressPanel::set_progress(double percent) {
    const double clamped = std::clamp(percent, 0.0, 100.0);
    bar_->setValue(static_cast<int>(std::lround(clamped * kSteps / 100.0)));
}

}  // namespace lx
