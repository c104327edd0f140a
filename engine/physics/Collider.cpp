/*
 * Holds what the collider shapes share: a local centre, a trigger flag and the step from local
 * sizes to world space. A collider is registered with its engine's PhysicsWorld from onEnable() to
 * onDisable(). bounds() and closestPoint() ask worldShape() anew on each call, so no shape is
 * cached here.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void Collider::setCenter(Vec3 c) {
    if (!finite(c) || c == center_) return;
    center_ = c;
    changed();
}

void Collider::setIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    changed();
}

Vec3 Collider::worldCenter() const {
    return transform() ? transform()->transformPoint(center_) : center_;
}

Vec3 Collider::worldScale() const {
    if (!transform()) return {1, 1, 1};
    Vec3 s = transform()->lossyScale();
    // Mirrored objects have negative scales, which would turn a radius negative.
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

void Collider::onEnable() {
    PhysicsWorld::of(engine()).addCollider(*this);
}

void Collider::onDisable() {
    PhysicsWorld::of(engine()).removeCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The search starts at the collider's own object and the nearest active body wins; a disabled
    // one is passed over for one further up.
    for (Transform* t = transform(); t; t = t->parent()) {
        for (Rigidbody* rb : t->gameObject()->getComponents<Rigidbody>()) {
            if (rb->isActiveAndEnabled()) return rb;
        }
    }
    return nullptr;
}

ColliderShape Collider::capsuleShape(float radius, float height, int direction) const {
    Vec3 scale = worldScale();
    float along = direction == 0 ? scale.x : direction == 1 ? scale.y : scale.z;
    // The round part takes the larger of the two scales across the axis.
    float across = direction == 0   ? std::max(scale.y, scale.z)
                   : direction == 1 ? std::max(scale.x, scale.z)
                                    : std::max(scale.x, scale.y);
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.position = worldCenter();
    s.rotation = transform() ? transform()->rotation() : Quat{};
    s.direction = direction;
    s.radius = radius * across;
    // Half the distance between the cap centres: height 2 and radius 0.5 at scale 1 give 0.5. With
    // the scale along the axis at 0.25 it would be -0.25, so it becomes 0, a ball.
    s.halfSegment = std::max(0.0f, height * along * 0.5f - s.radius);
    return s;
}

Bounds Collider::bounds() const {
    return shapeBounds(worldShape());
}

Vec3 Collider::closestPoint(Vec3 position) const {
    return shapeClosestPoint(worldShape(), position);
}

}  // namespace engine
