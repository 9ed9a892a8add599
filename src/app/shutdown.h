#pragma once

#include <functional>

namespace lx {

// Ends the program at once: a batch may still run on the worker thread, and no static
// destructor may race it. The batch is asked to stop (`stop_work`), running child processes
// (Tesseract, pdftoppm, LibreOffice) are killed so that none outlives the window, and the pool
// thread is given a moment to let go of its scratch folders (a LibreOffice result being moved,
// a session's folder) before every scratch folder of this process is removed: nothing of the
// user's documents stays in the temporary folder.
[[noreturn]] void quit_now(int exit_code, const std::function<void()>& stop_work = {});

}  // namespace lx
