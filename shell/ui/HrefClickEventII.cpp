/*
 * Keeps the link-click listeners, skipping empty ones, and calls them in the order added.
 */
#include "shell/ui/HrefClickEventII.h"

#include "engine/core/Guard.h"

namespace GameLib::ui {

void HrefClickEventII::AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void HrefClickEventII::Invoke(int link, engine::Log& log) const {
    // Iterates over a copy, so a listener that calls AddListener cannot invalidate the loop.
    std::vector<Listener> listeners = listeners_;
    for (const Listener& l : listeners) engine::guardedCall(log, "onLinkClick listener", [&] { l(link); });
}

}  // namespace GameLib::ui
