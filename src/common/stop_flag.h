#pragma once

#include <atomic>

namespace lx {

// The stop request shared by the GUI thread and the worker: set, clear, test.
class StopFlag {
public:
    void set() { flag_.store(true, std::memory_order_release); }
    void clear() { flag_.store(false, std::memory_order_release); }
    bool is_set() const { return flag_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> flag_{false};
};

// Long loops take an optional flag; absent means "never stop".
inline bool stop_requested(const StopFlag* flag) {
    return flag != nullptr && flag->is_set();
}

}  // namespace lx
