#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// How far `point` is from the nearest enabled shape of `object` (its colliders: box, sphere or
// capsule; 0 inside one), in world units; nullopt when the object has none. What gives a local
// volume its shape.
std::optional<float> distanceToVolumeShapes(const GameObject& object, Vec3 point);

}  // namespace engine
