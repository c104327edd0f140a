#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

// What a collision call reports; fed by whatever simulates contacts. Seen from the object
// receiving the call: `other`, `collider` and `rigidbody` are the other side's (the
// rigidbody empty for a collider that does not move with one), `normal` points from the
// other side towards this one, `relativeVelocity` is the other side's velocity minus this
// side's, as they were before the step that made the contact.
struct Collision {
    Ref<GameObject> other;
    Vec3 point;
    Vec3 normal;
    Vec3 relativeVelocity;
    Ref<Component> collider;
    Ref<Component> rigidbody;
    Vec3 impulse;  // the push the step applied at the contact
    int contactCount = 0;
};

// What a character controller reports for each collider it runs into while it moves.
struct ControllerColliderHit {
    Ref<Component> controller;
    Ref<Component> collider;     // what it ran into
    Ref<GameObject> gameObject;  // the object of that collider
    Vec3 point;
    Vec3 normal;  // of the surface hit, pointing away from it
    Vec3 moveDirection;
    float moveLength = 0;  // how far the move went before this hit
};

}  // namespace engine
