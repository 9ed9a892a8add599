#include "cli/utf8_console.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lx::cli {

Utf8Console::Utf8Console() {
#ifdef Q_OS_WIN
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        saved_code_page_ = GetConsoleOutputCP();
        if (!SetConsoleOutputCP(CP_UTF8)) saved_code_page_ = 0;
    }
#endif
}

Utf8Console::~Utf8Console() {
#ifdef Q_OS_WIN
    if (saved_code_page_) SetConsoleOutputCP(saved_code_page_);
#endif
}

}  // namespace lx::cli
