#include "ocr/ocr_queue.h"

#include <QThread>
#include <algorithm>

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

QString OrderedOcrQueue::take() {
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry.result.get();
}

void OrderedOcrQueue::cancel_all() {
    for (Entry& entry : entries_) entry.cancel->set();
    for (Entry& entry : entries_) entry.result.wait();
    entries_.clear();
}

}  // namespace lx
