#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace lx {

// The handle of the one background worker. The thread is detached so that it never keeps the
// process alive; the handle only knows whether it still runs.
class WorkerHandle {
public:
    bool exists() const { return alive_ != nullptr; }
    bool is_alive() const { return alive_ && alive_->load(std::memory_order_acquire); }

    // Starts body on a new background thread; the handle then refers to that thread.
    void start(std::function<void()> body);

private:
    std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace lx
