#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace lx {

// The start button of a tab and "停止" beside it; only one of the two is live at a time.
class StartStopRow : public QWidget {
    Q_OBJECT

public:
    explicit StartStopRow(const QString& start_text, QWidget* parent = nullptr);

    void set_busy(bool busy);

    QPushButton* start_button() const { return start_; }
    QPushButton* stop_button() const { return stop_; }

Q_SIGNALS:
    void startClicked();
    void stopClicked();

private:
    QPushButton* start_;
    QPushButton* stop_;
};

}  // namespace lx
