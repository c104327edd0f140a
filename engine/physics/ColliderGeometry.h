#pragma once

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine {

inline bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finiteSize(float v) {
    return std::isfinite(v) && v >= 0;
}

// The world-space box around a shape.
Bounds shapeBounds(const ColliderShape& shape);
// The point of a shape nearest to `position`; `position` itself when inside.
Vec3 shapeClosestPoint(const ColliderShape& shape, Vec3 position);
// The unit vector of a local axis (0 x, 1 y, 2 z).
Vec3 axisVector(int direction);

}  // namespace engine
