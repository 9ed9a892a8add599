#include "engine/message_queue.h"

namespace lx {

void MessageQueue::put(WorkerMessage msg) {
    if (observer_) observer_(msg);
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(msg));
}

std::optional<WorkerMessage> MessageQueue::try_get() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    WorkerMessage msg = std::move(items_.front());
    items_.pop_front();
    return msg;
}

bool MessageQueue::empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
}

}  // namespace lx
