#pragma once

#include <functional>
#include <memory>

namespace lx::cli {

// Ctrl-C (SIGINT) and SIGTERM. The first one calls the given action, which asks the batch to
// stop at once as the window's stop button does (what the file in hand has read is saved as
// unfinished); a second one kills the running
// child programs and ends the process at once with status 130.
//
// On POSIX systems the two signals are blocked in every thread and taken by one watcher
// thread, so the work done on them (a lock, killing children) needs no signal-safe code.
// Call block_interrupt_signals() first thing in main, before any thread exists.
void block_interrupt_signals();

// Watches for the rest of the process; the watcher thread is never joined.
class InterruptWatcher {
public:
    // The action runs on the watcher's thread, never after the watcher is destroyed.
    explicit InterruptWatcher(std::function<void()> on_first_interrupt);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;
    // True once a first interrupt has arrived.
    bool interrupted() const;

    struct State;  // shared with the watcher thread or console handler

private:
    std::shared_ptr<State> state_;
};

// The exit status after an interrupt (128 + SIGINT, as shells report it).
inline constexpr int kInterruptedExitCode = 130;

}  // namespace lx::cli
