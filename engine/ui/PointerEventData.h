#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/RaycastResult.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class EventSystem;

// What one pointer (the mouse with one of its buttons, or one finger) is doing, handed to every
// pointer handler. The input module keeps one per pointer and updates it each frame.
//
// Positions are screen pixels from the top-left corner, as the engine's input gives them.
struct PointerEventData {
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    // Pointer ids: fingers use their finger id (0 and up); the mouse uses one id per button.
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    int pointerId = kMouseLeftId;
    InputButton button = InputButton::Left;
    Vec2 position;       // where the pointer is now
    Vec2 delta;          // moved since the last frame
    Vec2 pressPosition;  // where it went down
    Vec2 scrollDelta;    // wheel movement of this frame; y > 0 away from the user

    double clickTime = 0;  // real time of the last press
    int clickCount = 0;    // presses in a row on the same object, each soon after the last

    Ref<GameObject> pointerEnter;          // the object the pointer is over, as told by enter events
    Ref<GameObject> pointerPress;          // what received the press (down or click handler)
    Ref<GameObject> lastPress;             // the previous pointerPress, for counting clicks
    Ref<GameObject> rawPointerPress;       // the object under the pointer at the press, handler or not
    Ref<GameObject> pointerDrag;           // what receives drag events
    Ref<GameObject> pointerClick;          // what receives the click of this press
    std::vector<Ref<GameObject>> hovered;  // pointerEnter and its ancestors that were told

    RaycastResult pointerCurrentRaycast;  // the topmost hit this frame
    RaycastResult pointerPressRaycast;    // the topmost hit at the press

    bool eligibleForClick = false;  // a release over the pressed object will click
    bool dragging = false;
    bool useDragThreshold = true;  // a handler may clear it in its initialize-potential-drag call

    bool used = false;  // a handler took the event
    void use() { used = true; }
    void reset() { used = false; }

    // The camera of the raycaster that found the current or the pressed object; null for
    // overlay canvases.
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;

    bool isPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0; }
    bool isScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0; }
};

}  // namespace engine::ui
