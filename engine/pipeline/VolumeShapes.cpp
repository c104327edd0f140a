/*
 * Measures a point against the live, enabled colliders of one object and keeps the smallest
 * distance.
 */
#include "engine/pipeline/VolumeShapes.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

std::optional<float> distanceToVolumeShapes(const GameObject& object, Vec3 point) {
    std::optional<float> nearest;
    // The object's own list: no allocation per frame.
    for (const auto& component : object.components()) {
        auto* collider = dynamic_cast<const Collider*>(component.get());
        if (!collider || !collider->alive() || !collider->enabled()) continue;
        float d = (collider->closestPoint(point) - point).length();
        // The first distance is taken as it is, so an empty result means no collider qualified;
        // distances 5 and then 2 give 2.
        nearest = nearest ? std::min(*nearest, d) : d;
    }
    return nearest;
}

}  // namespace engine
