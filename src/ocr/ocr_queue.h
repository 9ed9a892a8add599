#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "common/stop_flag.h"

namespace lx {

// How many recognitions run at once by default: one per core, at most 8.
int default_ocr_jobs();

// Recognitions started side by side and taken back strictly in the order they were pushed,
// so that what comes of them never depends on which one finished first. The caller bounds how
// many are pushed ahead. Destroying the queue cancels what is still running (each task gets a
// cancel flag, which kills its Tesseract) and waits for it.
class OrderedOcrQueue {
public:
    using Task = std::function<QString(const StopFlag& cancel)>;

    OrderedOcrQueue() = default;
    ~OrderedOcrQueue();
    OrderedOcrQueue(const OrderedOcrQueue&) = delete;
    OrderedOcrQueue& operator=(const OrderedOcrQueue&) = delete;

    // Starts the task on a thread of its own.
    void push(Task task);
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    // Waits for the oldest task: its text, or its exception rethrown. A set `stop` flag ends
    // the wait at once: every task is cancelled (its Tesseract killed) and nothing is returned.
    std::optional<QString> take(const StopFlag* stop);
    QString take() { return *take(nullptr); }
    // Cancels every task still in the queue and waits until each has ended.
    void cancel_all();

private:
    struct Entry {
        std::shared_ptr<StopFlag> cancel;
        std::future<QString> result;
    };
    std::deque<Entry> entries_;
};

// "Run N ahead, take in order": keeps a queue fed up to `jobs` items ahead of the one about to
// be taken. make(i) builds item i's task on the calling thread (which may render a page); an
// exception from it becomes that item's failure, rethrown when the item is taken.
class QueueFeeder {
public:
    using Make = std::function<OrderedOcrQueue::Task(qsizetype index)>;
    QueueFeeder(OrderedOcrQueue& queue, qsizetype count, int jobs, Make make);
    // Before item `index` is taken: pushes items until those up to index + jobs - 1 are in.
    void feed_for(qsizetype index);
    // The same with `lent` of the jobs' slots taken by work for later files (page_prefetch.h):
    // only fewer items ahead, but always item `index` itself.
    void feed_for(qsizetype index, qsizetype lent);
    // The first `count` items are in the queue already (started ahead by someone else).
    void start_after(qsizetype count) { pushed_ = count; }
    qsizetype pushed() const { return pushed_; }

private:
    OrderedOcrQueue& queue_;
    qsizetype count_;
    qsizetype jobs_;
    Make make_;
    qsizetype pushed_ = 0;
};

}  // namespace lx
