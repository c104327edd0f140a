#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

// An event that UI components raise and that code and scripts listen to.
//
// Listeners run in the order they were added. Listeners added or removed while the event runs take
// effect at its next invocation, except that a listener removed meanwhile is not called any more.
// A listener that throws stops the invocation and the exception reaches the component's caller
// (the engine's guard around every behaviour call logs it).
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    ListenerId addListener(Listener listener) {
        if (!listener) return 0;
        (depth_ == 0 ? listeners_ : added_).push_back({++lastId_, std::move(listener), false});
        return lastId_;
    }
    void removeListener(ListenerId id) {
        removeWhere([id](const Entry& e) { return e.id == id; });
    }
    // Removes the first listener for which `same(listener)` holds; false when none does.
    template <class Pred>
    bool removeListenerIf(Pred same) {
        return removeWhere([&same](const Entry& e) { return same(e.listener); });
    }
    void removeAllListeners() {
        for (auto& e : listeners_) e.removed = true;
        added_.clear();
        compact();
    }
    size_t listenerCount() const {
        size_t n = added_.size();
        for (const auto& e : listeners_) n += e.removed ? 0 : 1;
        return n;
    }

    void invoke(Args... args) {
        ++depth_;
        struct Leave {
            UIEvent& e;
            ~Leave() {
                if (--e.depth_ == 0) e.compact();
            }
        } leave{*this};
        // Nothing is erased from or added to listeners_ while an invocation runs.
        for (size_t i = 0, n = listeners_.size(); i < n; ++i) {
            if (!listeners_[i].removed) listeners_[i].listener(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
        bool removed;
    };
    template <class Pred>
    bool removeWhere(Pred pred) {
        for (auto& e : listeners_) {
            if (!e.removed && pred(e)) {
                e.removed = true;
                compact();
                return true;
            }
        }
        for (auto it = added_.begin(); it != added_.end(); ++it) {
            if (pred(*it)) {
                added_.erase(it);
                return true;
            }
        }
        return false;
    }
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(listeners_, [](const Entry& e) { return e.removed; });
        for (auto& e : added_) listeners_.push_back(std::move(e));
        added_.clear();
    }

    std::vector<Entry> listeners_;
    std::vector<Entry> added_;  // added during an invocation
    ListenerId lastId_ = 0;
    int depth_ = 0;
};

}  // namespace engine::ui
