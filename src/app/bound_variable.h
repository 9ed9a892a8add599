#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace lx {

// A value that widgets display and edit. Writing it updates every bound widget and runs the
// observers; a widget that the user edits writes it without being updated back. GUI thread only.
template <typename T>
class BoundVariable {
public:
    using Observer = std::function<void(const T&)>;

    explicit BoundVariable(T initial = T{}) : value_(std::move(initial)) {}
    BoundVariable(const BoundVariable&) = delete;
    BoundVariable& operator=(const BoundVariable&) = delete;

    const T& get() const { return value_; }

    // A write from code: every bound widget shows the new value.
    void set(const T& v) { write(v, -1); }

    // Observers run after every write, also when the value stays the same.
    void add_observer(Observer fn) { observers_.push_back(std::move(fn)); }

    // Widget side: `show` puts a value into the widget; the returned id is passed to
    // set_from_widget so that the widget the user is editing is not rewritten.
    int bind(Observer show) {
        widgets_.push_back(std::move(show));
        widgets_.back()(value_);
        return static_cast<int>(widgets_.size()) - 1;
    }
    void set_from_widget(const T& v, int widget_id) { write(v, widget_id); }

private:
    void write(const T& v, int skip_widget) {
        value_ = v;
        for (int i = 0; i < static_cast<int>(widgets_.size()); ++i) {
            if (i != skip_widget) widgets_[i](value_);
        }
        for (const Observer& fn : observers_) fn(value_);
    }

    T value_;
    std::vector<Observer> widgets_;
    std::vector<Observer> observers_;
};

}  // namespace lx
