#pragma once

namespace lx {

// Ends the program at once: a batch may still run on the worker thread, and no static
// destructor may race it. Running child processes (Tesseract, pdftoppm) are killed first so
// that none outlives the window.
[[noreturn]] void quit_now(int exit_code);

}  // namespace lx
