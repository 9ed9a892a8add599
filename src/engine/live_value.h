#pragma once

#include <mutex>

namespace lx {

// A value the GUI thread keeps up to date and the worker reads at any moment: the mirror of a
// bound variable that a running batch reads after its loop (the open-folder option, the
// progress shown when it was stopped).
template <typename T>
class LiveValue {
public:
    explicit LiveValue(T initial = T{}) : value_(initial) {}
    void set(const T& v) {
        std::lock_guard lock(mutex_);
        value_ = v;
    }
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_;
};

}  // namespace lx
