#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace engine {
class Camera;
class RectTransform;
class Transform;
}  // namespace engine

namespace engine::ui {

// Screen points are pixels from the top-left corner (as the engine's input gives them); local
// points are in an element's own frame, y up, as its rect() is given. The canvases draw as
// screen overlays, so the camera argument is accepted for the callers' sake and not needed.

// The local point of an element inside an enabled canvas under a screen point; empty when the
// element is on no canvas or its frame collapses (a zero scale).
std::optional<Vec2> screenPointToLocalPoint(const Transform& element, Vec2 screenPoint,
                                            const Camera* camera = nullptr);

// Whether the screen point lies inside the element's rectangle (left and bottom edges inside,
// right and top edges outside).
bool rectangleContainsScreenPoint(const RectTransform& element, Vec2 screenPoint,
                                  const Camera* camera = nullptr);

// A local point of an element to the screen; empty when the element is on no canvas.
std::optional<Vec2> localPointToScreenPoint(const Transform& element, Vec2 localPoint);

}  // namespace engine::ui
