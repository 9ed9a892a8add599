#pragma once

#include <QString>

#include "app/bound_variable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// Two-way links between bound variables and Qt widgets.
namespace lx {

void bind_line_edit(QLineEdit* edit, BoundVariable<QString>& var);
void bind_check_box(QCheckBox* box, BoundVariable<bool>& var);
// Every choice in the menu writes the variable, also a choice of the entry already shown.
void bind_combo_box(QComboBox* combo, BoundVariable<QString>& var);
void bind_progress_bar(QProgressBar* bar, BoundVariable<double>& var);
void bind_label(QLabel* label, BoundVariable<QString>& var);

}  // namespace lx
