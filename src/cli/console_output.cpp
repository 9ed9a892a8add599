#include "cli/console_output.h"

#include <QByteArray>

#include "common/text.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace lx::cli {

namespace {

#ifdef Q_OS_WIN
// The console behind `f`, or null when `f` is a pipe, a file or the NUL device.
HANDLE console_of(std::FILE* f) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

bool is_terminal(std::FILE* f) {
    return console_of(f) != nullptr;
}
#else
bool is_terminal(std::FILE* f) {
    return isatty(fileno(f)) != 0;
}
#endif

// Columns a text takes on a terminal: East Asian wide characters take two.
int display_width(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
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
    : out_(out), err_(err), err_terminal_(err_is_terminal), out_terminal_(out_is_terminal) {
#ifdef Q_OS_WIN
    // A console erases with "\x1b[K" only once it is told to read escape sequences; that is
    // the console's own state, given back when we are done.
    erase_with_escape_ = false;
    if (HANDLE console = err_terminal_ ? console_of(err_) : nullptr) {
        DWORD mode = 0;
        if (GetConsoleMode(console, &mode)) {
            erase_with_escape_ = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
                                 SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
            if (erase_with_escape_ && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
                saved_err_mode_ = mode;
            }
        }
    }
#endif
}

ConsoleOutput::~ConsoleOutput() {
#ifdef Q_OS_WIN
    std::fflush(out_);
    std::fflush(err_);
    if (saved_err_mode_) SetConsoleMode(console_of(err_), *saved_err_mode_);
#endif
}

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
    // Carriage return, the line, then erase whatever a longer earlier line left behind: by
    // escape sequence, or where the terminal reads none, by writing spaces over it.
    const QString line = with_progress(status_text_, progress_);
    QString text = QLatin1Char('\r') + line;
    if (erase_with_escape_) {
        text += QStringLiteral("\x1b[K");
    } else {
        const int width = display_width(line);
        if (width < drawn_width_) text += QString(drawn_width_ - width, QLatin1Char(' '));
        drawn_width_ = width;
    }
    write_utf8(err_, text);
    std::fflush(err_);
    status_drawn_ = true;
}

void ConsoleOutput::clear_status() {
    if (!status_drawn_) return;
    if (erase_with_escape_) {
        std::fputs("\r\x1b[K", err_);
    } else {
        write_utf8(err_,
                   QLatin1Char('\r') + QString(drawn_width_, QLatin1Char(' ')) + QLatin1Char('\r'));
        drawn_width_ = 0;
    }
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
