#include "cli/console_output.h"

#include <QByteArray>

#include "common/text.h"

#ifdef Q_OS_WIN
#include <io.h>
#define LX_ISATTY _isatty
#define LX_FILENO _fileno
#else
#include <unistd.h>
#define LX_ISATTY isatty
#define LX_FILENO fileno
#endif

namespace lx::cli {

namespace {

bool is_terminal(std::FILE* f) {
    return LX_ISATTY(LX_FILENO(f)) != 0;
}

void write_utf8(std::FILE* f, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
}

QString with_progress(const QString& text, double progress) {
    return QStringLiteral("[%1%] %2").arg(qRound(progress), 3).arg(text);
}

}  // namespace

ConsoleOutput::ConsoleOutput(std::FILE* out, std::FILE* err)
    : ConsoleOutput(out, err, is_terminal(err), is_terminal(out)) {}

ConsoleOutput::ConsoleOutput(std::FILE* out, std::FILE* err, bool err_is_terminal,
                             bool out_is_terminal)
    : out_(out), err_(err), err_terminal_(err_is_terminal), out_terminal_(out_is_terminal) {}

void ConsoleOutput::log_line(const QString& line) {
    write_out(rstrip_ws(line));
}

void ConsoleOutput::status(const QString& text, std::optional<double> progress) {
    status_text_ = text;
    if (progress) progress_ = *progress;
    if (err_terminal_) {
        draw_status();
    } else {
        write_utf8(err_, with_progress(status_text_, progress_) + QLatin1Char('\n'));
        std::fflush(err_);
    }
}

void ConsoleOutput::progress(double percent) {
    progress_ = percent;
    if (err_terminal_ && !status_text_.isEmpty()) draw_status();
}

void ConsoleOutput::final_status(const QString& text) {
    if (err_terminal_ && status_drawn_) {
        // When both streams are the same screen the final text already ends standard output;
        // otherwise it stays on as the last state of the status line.
        if (out_terminal_) {
            clear_status();
        } else {
            std::fputc('\n', err_);
            std::fflush(err_);
            status_drawn_ = false;
        }
    }
    write_out(text);
}

void ConsoleOutput::draw_status() {
    // Carriage return, the line, then erase whatever a longer earlier line left behind.
    write_utf8(err_, QLatin1Char('\r') + with_progress(status_text_, progress_) +
                         QStringLiteral("\x1b[K"));
    std::fflush(err_);
    status_drawn_ = true;
}

void ConsoleOutput::clear_status() {
    if (!status_drawn_) return;
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
    status_drawn_ = false;
}

void ConsoleOutput::write_out(const QString& line) {
    // A log line printed on the screen that also shows the status line goes above it.
    const bool redraw = err_terminal_ && out_terminal_ && status_drawn_;
    if (redraw) clear_status();
    write_utf8(out_, line + QLatin1Char('\n'));
    std::fflush(out_);
    if (redraw) draw_status();
}

}  // namespace lx::cli
