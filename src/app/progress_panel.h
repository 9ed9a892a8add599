#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace lx {

// A titled frame with the progress bar of a tab's batch and its status line ("待机…" at first).
class ProgressPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProgressPanel(const QString& title, QWidget* parent = nullptr);

    QString status() const;
    // The percentage the bar shows, to a tenth.
    double progress() const;

    QProgressBar* bar() const { return bar_; }
    QLabel* status_label() const { return status_; }

public Q_SLOTS:
    void set_status(const QString& text);
    // A new status, and the progress with it when one is given; without, the bar stays.
    void show_status(const QString& text, std::optional<double> percent);
    // Clamped to 0-100.
    void set_progress(double percent);

private:
    QProgressBar* bar_;
    QLabel* status_;
};

}  // namespace lx
