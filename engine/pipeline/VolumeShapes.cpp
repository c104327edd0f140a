#include "engine/pipeline/VolumeShapes.h"

#include "engine/core/GameObject.h"

namespace engine {

std::optional<float> distanceToVolumeShapes(const GameObject& /*object*/, Vec3 /*point*/) {
    return std::nullopt;
}

}  // namespace engine
