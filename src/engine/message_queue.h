#pragma once

#include <deque>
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

private:
    mutable std::mutex mutex_;
    std::deque<WorkerMessage> items_;
};

}  // namespace lx
