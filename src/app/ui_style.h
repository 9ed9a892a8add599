#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// The look shared by both tabs: fonts, flat coloured buttons, margins.
namespace lx::ui {

inline constexpr const char* kBackground = "#f7f7f7";
inline constexpr const char* kDisabledText = "#8a8a8a";  // grey text of a disabled button

// The background of a disabled coloured button: its colour washed out over the window.
QColor disabled_background(const QColor& colour);

QFont font(int points);       // "微软雅黑", with CJK fallbacks where it is missing
QFont mono_font(int points);  // "Consolas", with monospace fallbacks

// A flat button with white text on the given colour, width in average characters (0: natural).
QPushButton* make_button(const QString& text, int width_chars, const char* background,
                         int font_points, QWidget* parent);
QLabel* make_label(const QString& text, int font_points, QWidget* parent);
QCheckBox* make_check(const QString& text, int font_points, QWidget* parent);
// A drop-down list wide enough for width_chars average characters and for its longest entry.
QComboBox* make_menu(const QStringList& entries, int width_chars, QWidget* parent);

// A labelled frame on the window's own background.
QGroupBox* make_group(const QString& title, int font_points);

// Width of n average characters of a font; height of n lines.
int char_width(const QFont& f, int n);
int text_lines_height(const QFont& f, int lines);

// Wraps a widget in a container with the given outer margins.
QWidget* padded(QWidget* w, int left, int top, int right, int bottom);

}  // namespace lx::ui
