#pragma once

#include <functional>
#include <vector>

namespace engine {
class Log;
}

namespace GameLib::ui {

// The link-click event of the rich-text components: listeners called with one int, the 1-based
// number of the clicked link. Scripts add Lua functions; native code adds any callable.
class HrefClickEventII {
public:
    using Listener = std::function<void(int)>;

    void AddListener(Listener listener);
    // Removes the listeners for which `match(listener)` holds (the script binding matches Lua
    // functions; native callables cannot be compared).
    template <class Match>
    void removeListenersIf(Match&& match) {
        std::erase_if(listeners_, match);
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Calls the listeners in the order they were added, on a copy of the list so that a listener
    // may add or remove listeners. A listener that fails is reported on `log` as one line and the
    // others still run.
    void Invoke(int link, engine::Log& log) const;

private:
    std::vector<Listener> listeners_;
};

// The older component's event, the same with its own name.
class HrefClickEvent : public HrefClickEventII {};

}  // namespace GameLib::ui
