/*
 * Measures how far a point lies from an object's live, enabled shapes by taking the closest point
 * of each and keeping the shortest distance.
 */
#include "engine/pipeline/VolumeShapes.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Shape.h"

namespace engine {

std::optional<float> distanceToVolumeShapes(const GameObject& object, Vec3 point) {
    std::optional<float> nearest;
    // The object's own list: no allocation per frame.
    for (const auto& component : object.components()) {
        auto* shape = dynamic_cast<const Shape*>(component.get());
        if (!shape) continue;
        // Shape itself has no enabled state here, so a shape that is not also a Behaviour is
        // skipped.
        auto* behaviour = dynamic_cast<const Behaviour*>(shape);
        if (!behaviour || !behaviour->alive() || !behaviour->enabled()) continue;
        float d = (shape->closestPoint(point) - point).length();
        nearest = nearest ? std::min(*nearest, d) : d;
    }
    return nearest;
}

}  // namespace engine
