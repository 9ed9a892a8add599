#pragma once

#include <QString>
#include <atomic>

#include "common/errors.h"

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

// The one type a stop throws when it ends a piece of work that has no partial result to give
// (a LibreOffice conversion, a recognition): the batch counts the file as cancelled, never
// failed. Loops that keep what they read return it marked stopped instead.
class Stopped : public Error {
public:
    explicit Stopped(const QString& what = QStringLiteral("已停止")) : Error(what) {}
};

// Long loops take an optional flag; absent means "never stop".
inline bool stop_requested(const StopFlag* flag) {
    return flag != nullptr && flag->is_set();
}

}  // namespace lx
