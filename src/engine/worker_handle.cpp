/*
 * Runs a body on a detached thread whose end the handle sees through a shared flag.
 */
#include "engine/worker_handle.h"

#include <thread>

namespace lx {

void WorkerHandle::start(std::function<void()> body) {
    // The thread holds its own reference, so the flag outlives the handle.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    alive_ = alive;
    std::thread([alive, body = std::move(body)] {
        struct MarkEnded {
            std::shared_ptr<std::atomic<bool>> flag;
            ~MarkEnded() { flag->store(false, std::memory_order_release); }
        } mark{alive};
        body();
    }).detach();
}

}  // namespace lx
