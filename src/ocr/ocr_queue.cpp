#include "ocr/ocr_queue.h"

#include <QThread>
#include <algorithm>
#include <chrono>

namespace lx {

int default_ocr_jobs() {
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

OrderedOcrQueue::~OrderedOcrQueue() {
    cancel_all();
}

void OrderedOcrQueue::push(Task task) {
    auto cancel = std::make_shared<StopFlag>();
    auto result =
        std::async(std::launch::async, [task = std::move(task), cancel] { return task(*cancel); });
    entries_.push_back({std::move(cancel), std::move(result)});
}

std::optional<QString> OrderedOcrQueue::take(const StopFlag* stop) {
    // Looked at first and then every few milliseconds: a stop must not wait for a page still
    // being recognised, nor take one that happens to be ready already (started ahead), so that
    // where a stop ends the work never depends on the number of jobs.
    while (stop_requested(stop) || entries_.front().result.wait_for(std::chrono::milliseconds(
                                       20)) != std::future_status::ready) {
        if (stop_requested(stop)) {
            cancel_all();
            return std::nullopt;
        }
    }
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry.result.get();
}

void OrderedOcrQueue::cancel_all() {
    for (Entry& entry : entries_) entry.cancel->set();
    for (Entry& entry : entries_) entry.result.wait();
    entries_.clear();
}

QueueFeeder::QueueFeeder(OrderedOcrQueue& queue, qsizetype count, int jobs, Make make)
    : queue_(queue), count_(count), jobs_(std::max(jobs, 1)), make_(std::move(make)) {}

void QueueFeeder::feed_for(qsizetype index) {
    feed_for(index, 0);
}

void QueueFeeder::feed_for(qsizetype index, qsizetype lent) {
    for (; pushed_ < count_ && (pushed_ <= index || pushed_ < index + jobs_ - lent); ++pushed_) {
        OrderedOcrQueue::Task task;
        try {
            task = make_(pushed_);
        } catch (...) {
            task = [error = std::current_exception()](const StopFlag&) -> QString {
                std::rethrow_exception(error);
            };
        }
        queue_.push(std::move(task));
    }
}

}  // namespace lx
