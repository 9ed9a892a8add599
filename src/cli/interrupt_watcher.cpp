#include "cli/interrupt_watcher.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/process.h"
#include "common/scratch_dir.h"

#ifdef Q_OS_WIN
#include <stdlib.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace lx::cli {

struct InterruptWatcher::State {
    std::mutex mutex;
    std::function<void()> on_first_interrupt;  // emptied when the watcher goes away
    std::atomic<int> count{0};

    void first_interrupt() {
        std::lock_guard lock(mutex);
        if (on_first_interrupt) on_first_interrupt();
    }
};

namespace {

// The second interrupt: nothing may keep running, neither a worker nor a Tesseract.
[[noreturn]] void end_now() {
    kill_running_children();
    remove_own_scratch_dirs();  // no destructor runs after _exit
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(kInterruptedExitCode);
}

}  // namespace

#ifdef Q_OS_WIN

namespace {
std::shared_ptr<InterruptWatcher::State>& console_state() {
    static std::shared_ptr<InterruptWatcher::State> state;
    return state;
}

// Windows calls console handlers on a thread of its own, so the same work is safe here.
BOOL WINAPI console_handler(DWORD type) {
    const auto& state = console_state();
    if (!state) return FALSE;
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (state->count.fetch_add(1) >= 1) end_now();
            state->first_interrupt();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process as soon as this returns, so there is no stopping
            // between files: the children go first, or they would live on as orphans.
            state->count.fetch_add(1);
            end_now();
        default:
            return FALSE;
    }
}
}  // namespace

void block_interrupt_signals() {}

InterruptWatcher::InterruptWatcher(std::function<void()> on_first_interrupt)
    : state_(std::make_shared<State>()) {
    state_->on_first_interrupt = std::move(on_first_interrupt);
    console_state() = state_;
    if (!SetConsoleCtrlHandler(console_handler, TRUE)) {
        // Ctrl-C then ends the program at once; its children still end with it (see
        // run_process), but the file being written is left unfinished.
        std::fprintf(stderr,
                     "lanxu-docconv-cli: Ctrl-C handler could not be installed (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
    }
}

#else

namespace {
sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);  // a closed terminal: stop as for SIGTERM, children included
    return set;
}
}  // namespace

void block_interrupt_signals() {
    const sigset_t set = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWatcher::InterruptWatcher(std::function<void()> on_first_interrupt)
    : state_(std::make_shared<State>()) {
    state_->on_first_interrupt = std::move(on_first_interrupt);
    std::thread([state = state_] {
        const sigset_t set = interrupt_signals();
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (state->count.fetch_add(1) >= 1) end_now();
            state->first_interrupt();
        }
    }).detach();
}

#endif

InterruptWatcher::~InterruptWatcher() {
    std::lock_guard lock(state_->mutex);
    state_->on_first_interrupt = nullptr;
}

bool InterruptWatcher::interrupted() const {
    return state_->count.load() > 0;
}

}  // namespace lx::cli
