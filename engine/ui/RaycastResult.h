#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::ui {

class BaseRaycaster;

// One object found under a pointer by a raycaster.
struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<BaseRaycaster> module;  // the raycaster that found it
    float distance = 0;         // from the event camera; 0 for overlay canvases
    int index = 0;              // place in the sorted list of one raycast-all
    int depth = 0;              // drawing order inside its canvas: higher is drawn later, on top
    int sortingOrder = 0;       // of the root canvas
    Vec2 screenPosition;        // pixels from the top-left corner
    Vec3 worldPosition;

    bool isValid() const { return gameObject.get() != nullptr; }
    void clear() { *this = RaycastResult{}; }
};

}  // namespace engine::ui
