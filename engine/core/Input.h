#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Key codes: printable keys use their lowercase ASCII code; the rest are named.
namespace key {
constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127;
constexpr int UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276;
constexpr int Home = 278, End = 279, F1 = 282;
constexpr int LeftShift = 304, LeftControl = 306;
}  // namespace key

// Input state of the current frame, fed by the host between frames.
class Input {
public:
    // Host side: events queue up and take effect at the next frame's input phase.
    void pressKey(int code) { events_.push_back({Kind::Key, code, true}); }
    void releaseKey(int code) { events_.push_back({Kind::Key, code, false}); }
    void pressMouse(int button) { events_.push_back({Kind::Mouse, button, true}); }
    void releaseMouse(int button) { events_.push_back({Kind::Mouse, button, false}); }
    void setPointer(Vec2 position) { pendingPointer_ = position; }
    void typeText(const std::string& text) { pendingText_ += text; }

    bool getKey(int code) const { return held_.count(code) != 0; }
    bool getKeyDown(int code) const { return down_.count(code) != 0; }
    bool getKeyUp(int code) const { return up_.count(code) != 0; }
    bool getMouseButton(int b) const { return mouseHeld_.count(b) != 0; }
    bool getMouseButtonDown(int b) const { return mouseDown_.count(b) != 0; }
    bool getMouseButtonUp(int b) const { return mouseUp_.count(b) != 0; }
    // Pixels from the top-left corner of the screen.
    Vec2 mousePosition() const { return pointer_; }
    // Text typed since the last frame.
    const std::string& inputString() const { return text_; }
    bool anyKeyDown() const { return !down_.empty() || !mouseDown_.empty(); }

    // Frame loop.
    void beginFrame();

private:
    enum class Kind { Key, Mouse };
    struct Event {
        Kind kind;
        int code;
        bool pressed;
    };
    std::vector<Event> events_;
    std::unordered_set<int> held_, down_, up_, mouseHeld_, mouseDown_, mouseUp_;
    Vec2 pointer_, pendingPointer_;
    std::string text_, pendingText_;
};

}  // namespace engine
