#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/KeyCode.h"
#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;    // the lowest number free when the finger went down
    Vec2 position;       // pixels from the top-left corner of the screen
    Vec2 deltaPosition;  // moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// Input state of the current frame, fed by the host between frames.
//
// The host's events queue up and take effect together at the start of the next frame, so
// every behaviour of that frame sees the same state and a key that went down is "down"
// in exactly one frame. A touch is seen in one phase a frame: one that begins and ends
// between two frames is seen beginning in one frame and ending in the next.
class Input {
public:
    // Host side.
    void pressKey(KeyCode code) {
        events_.push_back({Kind::Key, static_cast<int>(code), Action::Press, 0, {}});
    }
    void releaseKey(KeyCode code) {
        events_.push_back({Kind::Key, static_cast<int>(code), Action::Release, 0, {}});
    }
    void pressMouse(int button) { events_.push_back({Kind::Mouse, button, Action::Press, 0, {}}); }
    void releaseMouse(int button) { events_.push_back({Kind::Mouse, button, Action::Release, 0, {}}); }
    void setPointer(Vec2 position) { pendingPointer_ = position; }
    void scroll(Vec2 delta) { pendingScroll_ = pendingScroll_ + delta; }
    void typeText(const std::string& text) { pendingText_ += text; }
    // `finger` is the host's own number for a finger, unique while it touches.
    void touchDown(int64_t finger, Vec2 position) {
        events_.push_back({Kind::Touch, 0, Action::Press, finger, position});
    }
    void touchMove(int64_t finger, Vec2 position) {
        events_.push_back({Kind::Touch, 0, Action::Move, finger, position});
    }
    void touchUp(int64_t finger, Vec2 position) {
        events_.push_back({Kind::Touch, 0, Action::Release, finger, position});
    }
    void touchCancel(int64_t finger) { events_.push_back({Kind::Touch, 0, Action::Cancel, finger, {}}); }
    // Every finger down now (the window lost the screen, say) ends as cancelled.
    void cancelTouches() {
        for (const auto& slot : slots_) touchCancel(slot.finger);
    }

    bool getKey(KeyCode code) const { return held_.count(static_cast<int>(code)) != 0; }
    bool getKeyDown(KeyCode code) const { return down_.count(static_cast<int>(code)) != 0; }
    bool getKeyUp(KeyCode code) const { return up_.count(static_cast<int>(code)) != 0; }
    bool getMouseButton(int b) const { return mouseHeld_.count(b) != 0; }
    bool getMouseButtonDown(int b) const { return mouseDown_.count(b) != 0; }
    bool getMouseButtonUp(int b) const { return mouseUp_.count(b) != 0; }
    // Pixels from the top-left corner of the screen.
    Vec2 mousePosition() const { return pointer_; }
    // Wheel movement since the last frame; y > 0 away from the user.
    Vec2 mouseScrollDelta() const { return scroll_; }
    // Text typed since the last frame.
    const std::string& inputString() const { return text_; }
    bool anyKeyDown() const { return !down_.empty() || !mouseDown_.empty(); }
    bool anyKey() const { return !held_.empty() || !mouseHeld_.empty(); }
    // The fingers on the screen this frame, and those that left it this frame.
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }

    // Frame loop.
    void beginFrame();

private:
    enum class Kind { Key, Mouse, Touch };
    enum class Action { Press, Release, Move, Cancel };
    struct Event {
        Kind kind;
        int code;
        Action action;
        int64_t finger;
        Vec2 position;
    };
    struct TouchSlot {
        int64_t finger;
        bool changedPhase;  // began or ended this frame: later events of the finger wait
    };
    void applyButton(const Event& e);
    // False when the event must wait for the next frame.
    bool applyTouch(const Event& e);
    Touch* findTouch(int64_t finger);
    int freeFingerId() const;

    std::vector<Event> events_;
    std::unordered_set<int> held_, down_, up_, mouseHeld_, mouseDown_, mouseUp_;
    Vec2 pointer_, pendingPointer_, scroll_, pendingScroll_;
    std::string text_, pendingText_;
    std::vector<Touch> touches_;
    std::vector<TouchSlot> slots_;  // beside touches_, one a touch
};

}  // namespace engine
