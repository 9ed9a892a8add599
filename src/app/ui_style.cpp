#include "app/ui_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lx::ui {

QFont font(int points) {
    QFont f;
    f.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(points);
    return f;
}

QFont mono_font(int points) {
    QFont f;
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                   QStringLiteral("WenQuanYi Zen Hei Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(points);
    return f;
}

int char_width(const QFont& f, int n) {
    return QFontMetrics(f).averageCharWidth() * n;
}

int text_lines_height(const QFont& f, int lines) {
    return QFontMetrics(f).lineSpacing() * lines;
}

QColor disabled_background(const QColor& colour) {
    // The colour at 40% over the window's background: the same hue, plainly washed out.
    const QColor under{QLatin1String(kBackground)};
    constexpr double kAlpha = 0.4;
    auto mix = [](int over, int base) {
        return static_cast<int>(std::lround(kAlpha * over + (1.0 - kAlpha) * base));
    };
    return QColor(mix(colour.red(), under.red()), mix(colour.green(), under.green()),
                  mix(colour.blue(), under.blue()));
}

QPushButton* make_button(const QString& text, int width_chars, const char* background,
                         int font_points, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(font(font_points));
    b->setFlat(true);
    b->setAutoFillBackground(true);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                       " padding: 5px 8px; }"
                       "QPushButton:disabled { color: %2; background-color: %3; }"
                       "QPushButton:pressed { padding-top: 6px; }")
            .arg(QLatin1String(background), QLatin1String(kDisabledText),
                 disabled_background(QColor(QLatin1String(background))).name()));
    if (width_chars > 0) b->setMinimumWidth(char_width(b->font(), width_chars) + 16);
    return b;
}

QLabel* make_label(const QString& text, int font_points, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font(font_points));
    return l;
}

QCheckBox* make_check(const QString& text, int font_points, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setFont(font(font_points));
    return c;
}

QComboBox* make_menu(const QStringList& entries, int width_chars, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setFont(font(11));
    combo->addItems(entries);
    // Never narrower than its longest entry, whatever the average character's width says, and
    // never squeezed by the row: a cut entry ("可搜索 PD") reads as another one.
    // Measured as the style draws it: the text field left beside the arrow, which some styles
    // make narrower than the size hint allows for.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QFontMetrics fm(combo->font());
    int longest = 0;
    for (const QString& e : entries) longest = std::max(longest, fm.horizontalAdvance(e));
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.rect = QRect(0, 0, combo->sizeHint().width(), combo->sizeHint().height());
    const int field =
        combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
            .width();
    const int fitting = opt.rect.width() + std::max(0, longest - field) + 2;
    combo->setMinimumWidth(std::max(char_width(combo->font(), width_chars) + 24, fitting));
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return combo;
}

QGroupBox* make_group(const QString& title, int font_points) {
    auto* g = new QGroupBox(title);
    g->setFont(font(font_points));
    g->setStyleSheet(
        QStringLiteral(
            "QGroupBox { background-color: %1; border: 1px solid #c8c8c8; border-radius: 2px;"
            " margin-top: 0.7em; padding-top: 0.3em; }"
            "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }")
            .arg(QLatin1String(kBackground)));
    return g;
}

QWidget* padded(QWidget* w, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(w);
    return box;
}

}  // namespace lx::ui
