#include "engine/core/Input.h"

namespace engine {

void Input::beginFrame() {
    down_.clear();
    up_.clear();
    mouseDown_.clear();
    mouseUp_.clear();
    for (const auto& e : events_) {
        auto& held = e.kind == Kind::Key ? held_ : mouseHeld_;
        auto& down = e.kind == Kind::Key ? down_ : mouseDown_;
        auto& up = e.kind == Kind::Key ? up_ : mouseUp_;
        if (e.pressed) {
            if (held.insert(e.code).second) down.insert(e.code);
        } else if (held.erase(e.code)) {
            up.insert(e.code);
        }
    }
    events_.clear();
    pointer_ = pendingPointer_;
    text_ = std::move(pendingText_);
    pendingText_.clear();
}

}  // namespace engine
