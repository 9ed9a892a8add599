#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "engine/worker_message.h"

namespace lx {

// Unbounded first-in first-out queue from the worker (put) to the GUI thread (try_get).
class MessageQueue {
public:
    void put(WorkerMessage msg);
    std::optional<WorkerMessage> try_get();
    bool empty() const;

    // Called on the posting thread with each message before it is queued. Set it before a
    // worker starts; tests use it to act at an exact point of a batch.
    using Observer = std::function<void(const WorkerMessage&)>;
    void set_observer(Observer observer) { observer_ = std::move(observer); }

private:
    Observer observer_;
    mutable std::mutex mutex_;
    std::deque<WorkerMessage> items_;
};

}  // namespace lx
