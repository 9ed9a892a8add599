#include "app/widget_bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <cmath>

namespace lx {

void bind_line_edit(QLineEdit* edit, BoundVariable<QString>& var) {
    const int id = var.bind([edit](const QString& v) {
        if (edit->text() != v) edit->setText(v);
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&var, id](const QString& text) { var.set_from_widget(text, id); });
}

void bind_check_box(QCheckBox* box, BoundVariable<bool>& var) {
    const int id = var.bind([box](const bool& v) { box->setChecked(v); });
    QObject::connect(box, &QCheckBox::clicked, box,
                     [&var, id](bool checked) { var.set_from_widget(checked, id); });
}

void bind_combo_box(QComboBox* combo, BoundVariable<QString>& var) {
    const int id = var.bind([combo](const QString& v) {
        const int index = combo->findText(v);
        if (index >= 0) combo->setCurrentIndex(index);
    });
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &var, id](int index) {
        var.set_from_widget(combo->itemText(index), id);
    });
}

void bind_progress_bar(QProgressBar* bar, BoundVariable<double>& var) {
    // The bar counts in tenths of a percent so that 33.3 % shows as such.
    bar->setRange(0, 1000);
    var.bind([bar](const double& v) {
        const double clamped = std::clamp(v, 0.0, 100.0);
        bar->setValue(static_cast<int>(std::lround(clamped * 10)));
    });
}

void bind_label(QLabel* label, BoundVariable<QString>& var) {
    var.bind([label](const QString& v) { label->setText(v); });
}

}  // namespace lx
