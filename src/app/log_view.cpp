#include "app/log_view.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/ui_style.h"
#include "common/text.h"

namespace lx {

LogView::LogView(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 10);
    outer->setSpacing(0);
    QGroupBox* group = ui::make_group(QStringLiteral("日志"), 11);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(6, 6, 6, 6);
    editor_ = new QPlainTextEdit(group);
    editor_->setFont(ui::mono_font(10));
    editor_->setWordWrapMode(QTextOption::WordWrap);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));
    editor_->setReadOnly(true);
    editor_->setFixedHeight(ui::text_lines_height(editor_->font(), 8) + 2 * editor_->frameWidth() +
                            8);
    v->addWidget(editor_);
    outer->addWidget(group);
}

QString LogView::text() const {
    return editor_->toPlainText();
}

void LogView::append_line(const QString& line) {
    QTextCursor cursor(editor_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(rstrip_ws(line) + QLatin1Char('\n'));
    editor_->verticalScrollBar()->setValue(editor_->verticalScrollBar()->maximum());
}

}  // namespace lx
