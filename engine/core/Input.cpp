/*
 * Turns the events queued by the host into the state that the getters report for one frame.
 * beginFrame first expires what lasts a single frame, then replays the queue in order: applyButton
 * consumes key and mouse events at once, while applyTouch may refuse an event, which then stays
 * queued for the next frame. touches_ and slots_ are parallel arrays, so an entry is added to or
 * erased from both at the same index.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace engine {

void Input::beginFrame() {
    down_.clear();
    up_.clear();
    mouseDown_.clear();
    mouseUp_.clear();
    // Fingers that left in the last frame are gone; the others stand still until they move.
    for (size_t i = touches_.size(); i-- > 0;) {
        // Walking backwards keeps the indices still to be visited valid after an erase.
        if (touches_[i].phase == TouchPhase::Ended || touches_[i].phase == TouchPhase::Canceled) {
            touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
            slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t i = 0; i < touches_.size(); ++i) {
        touches_[i].phase = TouchPhase::Stationary;
        touches_[i].deltaPosition = {};
        slots_[i].changedPhase = false;
    }

    std::vector<Event> later;
    std::vector<int64_t> waiting;  // fingers with an event held back: their later events wait too
    for (const auto& e : events_) {
        if (e.kind != Kind::Touch) {
            applyButton(e);
            continue;
        }
        bool waits = std::find(waiting.begin(), waiting.end(), e.finger) != waiting.end();
        if (waits || !applyTouch(e)) {
            later.push_back(e);
            if (!waits) waiting.push_back(e.finger);
        }
    }
    // Held-back events come first in the next frame, since the host appends behind them.
    events_ = std::move(later);

    pointer_ = pendingPointer_;
    scroll_ = pendingScroll_;
    pendingScroll_ = {};
    text_ = std::move(pendingText_);
    pendingText_.clear();
}

void Input::applyButton(const Event& e) {
    auto& held = e.kind == Kind::Key ? held_ : mouseHeld_;
    auto& down = e.kind == Kind::Key ? down_ : mouseDown_;
    auto& up = e.kind == Kind::Key ? up_ : mouseUp_;
    if (e.action == Action::Press) {
        // A repeated press of a held key inserts nothing, so it gives no second down. Press and
        // release in one batch set both down and up, and leave the key not held.
        if (held.insert(e.code).second) down.insert(e.code);
    } else if (held.erase(e.code)) {
        up.insert(e.code);
    }
}

Touch* Input::findTouch(int64_t finger) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const bool over = touches_[i].phase == TouchPhase::Ended || touches_[i].phase == TouchPhase::Canceled;
        if (slots_[i].finger == finger && !over) return &touches_[i];
    }
    return nullptr;
}

// Ids 0 and 2 in use give 1. A touch that ended this frame keeps its id until the next beginFrame.
int Input::freeFingerId() const {
    for (int id = 0;; ++id) {
        bool used =
            std::any_of(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
        if (!used) return id;
    }
}

// True means the event is used up, ignored ones included. Finger 7 pressed and released in one
// batch shows Began in frame 1 and Ended in frame 2, and is erased at the start of frame 3.
bool Input::applyTouch(const Event& e) {
    Touch* touch = findTouch(e.finger);
    auto slot = [&] { return &slots_[static_cast<size_t>(touch - touches_.data())]; };
    switch (e.action) {
        case Action::Press:
            if (touch) return true;  // already down: the host repeated itself
            // A finger that ended this frame and comes down again starts next frame.
            for (size_t i = 0; i < slots_.size(); ++i) {
                if (slots_[i].finger == e.finger && slots_[i].changedPhase) return false;
            }
            touches_.push_back({freeFingerId(), e.position, {}, TouchPhase::Began});
            slots_.push_back({e.finger, true});
            return true;
        case Action::Move:
            if (!touch) return true;  // a finger the engine never saw go down
            // A finger that began this frame keeps Began and a zero delta. Otherwise moves add up:
            // x going from 10 to 13 to 18 gives 8.
            if (touch->phase != TouchPhase::Began) {
                touch->phase = TouchPhase::Moved;
                touch->deltaPosition = touch->deltaPosition + (e.position - touch->position);
            }
            touch->position = e.position;
            return true;
        case Action::Release:
        case Action::Cancel:
            if (!touch) return true;
            if (slot()->changedPhase) return false;  // it began this frame: it ends in the next
            // A cancel event carries only a default position, so the last known one stays.
            if (e.action == Action::Release) {
                touch->deltaPosition = touch->deltaPosition + (e.position - touch->position);
                touch->position = e.position;
            }
            touch->phase = e.action == Action::Release ? TouchPhase::Ended : TouchPhase::Canceled;
            slot()->changedPhase = true;
            return true;
    }
    return true;
}

}  // namespace engine
