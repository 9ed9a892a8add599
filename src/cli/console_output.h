#pragma once

#include <QString>
#include <cstdio>
#include <optional>

namespace lx::cli {

// Where a batch shows itself: log lines on standard output, exactly as the window's log shows
// them; status lines with their progress on standard error, redrawn in place when standard
// error is a terminal and one per line otherwise.
class ConsoleOutput {
public:
    ConsoleOutput(std::FILE* out = stdout, std::FILE* err = stderr);
    ConsoleOutput(std::FILE* out, std::FILE* err, bool err_is_terminal, bool out_is_terminal);
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // One log line, without its trailing white space.
    void log_line(const QString& line);
    // A new status text; progress is kept when absent.
    void status(const QString& text, std::optional<double> progress = std::nullopt);
    // Progress alone; shown only on a terminal, where the line is redrawn anyway.
    void progress(double percent);
    // The final status, already shown by status(): it becomes the last line of standard output
    // and ends the status line.
    void final_status(const QString& text);

private:
    void draw_status();
    void clear_status();
    void write_out(const QString& line);

    std::FILE* out_;
    std::FILE* err_;
    bool err_terminal_;
    bool out_terminal_;
    QString status_text_;
    double progress_ = 0.0;
    bool status_drawn_ = false;
    // False where the terminal cannot erase with "\x1b[K"; spaces then cover the old line.
    bool erase_with_escape_ = true;
    int drawn_width_ = 0;
#ifdef Q_OS_WIN
    std::optional<unsigned long> saved_err_mode_;
#endif
};

}  // namespace lx::cli
