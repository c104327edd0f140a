#pragma once

#include "engine/core/Math.h"

namespace engine {
class Camera;
}

namespace engine::ui {

// A component that decides, for the graphics on its object and below it, whether a pointer at a
// screen point may hit them. Any filter that says no makes the graphic miss.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool isRaycastLocationValid(Vec2 screenPoint, Camera* eventCamera) const = 0;
};

}  // namespace engine::ui
