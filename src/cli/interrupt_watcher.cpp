#include "cli/interrupt_watcher.h"

#include <atomic>
#include <cstdio>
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
    std::shared_ptr<StopFlag> stop_flag;
    std::atomic<int> count{0};
};

namespace {

// The second interrupt: nothing may keep running, neither a worker nor a Tesseract.
[[noreturn]] void end_now() {
    kill_running_children();
    remove_own_scratch_dirs();  // no destructor runs after _exit
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(kInterruptedExitCode);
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
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    const auto& state = console_state();
    if (!state) return FALSE;
    if (state->count.fetch_add(1) >= 1) end_now();
    state->stop_flag->set();
    return TRUE;
}
}  // namespace

void block_interrupt_signals() {}

InterruptWatcher::InterruptWatcher(std::shared_ptr<StopFlag> stop_flag)
    : state_(std::make_shared<State>()) {
    state_->stop_flag = std::move(stop_flag);
    console_state() = state_;
    SetConsoleCtrlHandler(console_handler, TRUE);
}

#else

namespace {
sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

void block_interrupt_signals() {
    const sigset_t set = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWatcher::InterruptWatcher(std::shared_ptr<StopFlag> stop_flag)
    : state_(std::make_shared<State>()) {
    state_->stop_flag = std::move(stop_flag);
    std::thread([state = state_] {
        const sigset_t set = interrupt_signals();
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (state->count.fetch_add(1) >= 1) end_now();
            state->stop_flag->set();
        }
    }).detach();
}

#endif

bool InterruptWatcher::interrupted() const {
    return state_->count.load() > 0;
}

}  // namespace lx::cli
