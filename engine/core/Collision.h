#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

// What a collision call reports; fed by whatever simulates contacts.
struct Collision {
    Ref<GameObject> other;
    Vec3 point;
    Vec3 normal;
    Vec3 relativeVelocity;
};

}  // namespace engine
