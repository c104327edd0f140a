#pragma once

#include <memory>
#include <vector>

#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {
class GameObject;
class Input;
}  // namespace engine

namespace engine::ui {

class EventSystem;

// Reads the mouse and the touches of the engine's input once a frame and sends the pointer
// events for them.
//
// - Touches take precedence: while a finger is on the screen the mouse is not read. The mouse is
//   read once it has been seen (moved away from the corner, a button or the wheel used).
// - A press sends "down" to the first handler up from the object hit; the release sends "up" to
//   the same object and, when the pointer is still over the object that would take the click and
//   no drag has begun, "click".
// - Click count: a press on the same object less than doubleClickTime after the previous press
//   counts one more (2 for a double click); otherwise it starts again at 1.
// - A drag begins once the pressed pointer has moved pixelDragThreshold pixels (or at the first
//   move when a handler cleared useDragThreshold); the pressed object then gets "up" and no click.
//   The drag ends at the release, after a "drop" on the object under the pointer.
// - Enter and exit go to the object under the pointer and its ancestors, up to the nearest one
//   shared with the previous object; a finger's pointer exits everything when it lifts. Quick taps
//   count up like clicks when the next finger down has the same finger id.
// - The wheel scrolls the first scroll handler up from the object under the mouse.
class PointerInputModule {
public:
    static constexpr double doubleClickTime = 0.3;  // seconds of game time between two presses

    explicit PointerInputModule(EventSystem& system);
    ~PointerInputModule();

    // One frame of input.
    void process();
    // Forgets every pointer, telling exits and ending drags first (the event system went away).
    void releaseAll();

    // The state of a pointer, or nullptr when it is not known now.
    PointerEventData* pointerData(int pointerId);
    const PointerEventData* pointerData(int pointerId) const;

private:
    PointerEventData& pointer(int pointerId, bool& created);
    void raycast(PointerEventData& data);
    void processMouse(Input& input);
    void processTouches(Input& input);
    void processPress(PointerEventData& data, bool pressed, bool released, bool isTouch);
    void press(PointerEventData& data, GameObject* over);
    void release(PointerEventData& data, GameObject* over, bool isTouch);
    void processMove(PointerEventData& data);
    void processDrag(PointerEventData& data);
    void exitAndEnter(PointerEventData& data, GameObject* newEnter);
    static void setPointerPress(PointerEventData& data, GameObject* pressed);
    bool shouldStartDrag(const PointerEventData& data) const;

    EventSystem& system_;
    std::vector<std::unique_ptr<PointerEventData>> pointers_;
    std::vector<RaycastResult> hits_;  // reused between raycasts
    bool mouseSeen_ = false;
    bool processing_ = false;
    bool releaseAfterProcessing_ = false;  // released from inside a handler: done when the frame's work ends
};

}  // namespace engine::ui
