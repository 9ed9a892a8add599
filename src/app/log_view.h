#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace lx {

// The "日志" frame of a tab: read-only lines, scrolled to the newest.
class LogView : public QWidget {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    QString text() const;
    QPlainTextEdit* editor() const { return editor_; }

public Q_SLOTS:
    // Adds the line without its trailing white space.
    void append_line(const QString& line);

private:
    QPlainTextEdit* editor_;
};

}  // namespace lx
