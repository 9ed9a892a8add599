#include "app/tab_rows.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ui_style.h"

namespace lx::ui {

namespace {

QWidget* plain_frame() {
    auto* w = new QWidget;
    w->setAutoFillBackground(false);
    return w;
}

int text_lines_height(const QFont& f, int lines) {
    return QFontMetrics(f).lineSpacing() * lines;
}

}  // namespace

QGroupBox* make_group(const QString& title, int font_points) {
    auto* g = new QGroupBox(title);
    g->setFont(font(font_points));
    // A labelled frame on the window's own background, as the other frames.
    g->setStyleSheet(
        QStringLiteral(
            "QGroupBox { background-color: %1; border: 1px solid #c8c8c8; border-radius: 2px;"
            " margin-top: 0.7em; padding-top: 0.3em; }"
            "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }")
            .arg(QLatin1String(kBackground)));
    return g;
}

ListButtons add_list_buttons_row(QVBoxLayout* tab, const QString& add_file_text) {
    QWidget* row = plain_frame();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto add = [&](const QString& text, const char* bg) {
        QPushButton* b = make_button(text, 12, bg, 11, row);
        h->addWidget(padded(b, 6, 6, 6, 6));
        return b;
    };
    ListButtons buttons{add(add_file_text, "#4CAF50"), add(QStringLiteral("添加文件夹"), "#4CAF50"),
                        add(QStringLiteral("移除选中"), "#FF9800"),
                        add(QStringLiteral("清空列表"), "#f44336")};
    h->addStretch(1);
    tab->addWidget(padded(row, 6, 6, 6, 6), 0);
    return buttons;
}

QListWidget* add_list_row(QVBoxLayout* tab) {
    QWidget* row = plain_frame();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(row);
    list->setFont(font(10));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFrameStyle(QFrame::Box | QFrame::Sunken);  // a groove
    list->setLineWidth(1);
    // Ten lines at the window's first size; it may shrink further with a smaller window.
    list->setMinimumHeight(text_lines_height(list->font(), 3));
    list->setUniformItemSizes(true);  // keeps refills of very long lists fast
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A long path is shortened in its middle, keeping the file name; its row's tooltip shows it
    // whole, so the list needs no horizontal scroll bar.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideMiddle);
    h->addWidget(list);
    tab->addWidget(padded(row, 16, 0, 16, 10), 1);
    return list;
}

OutputRow add_output_row(QVBoxLayout* tab) {
    QWidget* row = plain_frame();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(make_label(QStringLiteral("输出目录："), 11, row));
    auto* entry = new QLineEdit(row);
    entry->setFont(font(10));
    entry->setMinimumWidth(char_width(entry->font(), 58));
    h->addWidget(padded(entry, 6, 0, 6, 0), 1);
    QPushButton* pick = make_button(QStringLiteral("更改..."), 0, "#2196F3", 10, row);
    h->addWidget(pick);
    tab->addWidget(padded(row, 16, 0, 16, 8), 0);
    return {entry, pick};
}

QWidget* add_options_row(QVBoxLayout* tab) {
    QWidget* row = plain_frame();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    tab->addWidget(padded(row, 16, 0, 16, 8), 0);
    return row;
}

ProgressRow add_progress_row(QVBoxLayout* tab, const QString& title) {
    QGroupBox* group = make_group(title, 11);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QProgressBar(group);
    bar->setOrientation(Qt::Horizontal);
    bar->setTextVisible(false);
    v->addWidget(padded(bar, 10, 10, 10, 6));
    QLabel* status = make_label(QString(), 10, group);
    status->setAlignment(Qt::AlignCenter);
    v->addWidget(padded(status, 10, 0, 10, 10));
    tab->addWidget(padded(group, 16, 0, 16, 10), 0);
    return {bar, status};
}

StartStop add_start_stop_row(QVBoxLayout* tab, const QString& start_text) {
    QWidget* row = plain_frame();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    QPushButton* start = make_button(start_text, 16, "#008CBA", 12, row);
    QPushButton* stop = make_button(QStringLiteral("停止"), 12, "#9E9E9E", 12, row);
    h->addWidget(padded(start, 8, 0, 8, 0));
    h->addWidget(padded(stop, 8, 0, 8, 0));
    stop->setEnabled(false);
    tab->addWidget(padded(row, 0, 0, 0, 8), 0, Qt::AlignHCenter);
    return {start, stop};
}

QPlainTextEdit* add_log_row(QVBoxLayout* tab) {
    QGroupBox* group = make_group(QStringLiteral("日志"), 11);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(6, 6, 6, 6);
    auto* log = new QPlainTextEdit(group);
    log->setFont(mono_font(10));
    log->setWordWrapMode(QTextOption::WordWrap);
    log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));
    log->setReadOnly(true);
    log->setFixedHeight(text_lines_height(log->font(), 8) + 2 * log->frameWidth() + 8);
    v->addWidget(log);
    tab->addWidget(padded(group, 16, 0, 16, 10), 0);
    return log;
}

}  // namespace lx::ui
