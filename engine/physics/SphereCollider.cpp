/*
 * Turns the ball's radius and its object's transform into a world-space sphere.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/ColliderGeometry.h"

namespace engine {

void SphereCollider::setRadius(float radius) {
    if (!finiteSize(radius) || radius == radius_) return;
    radius_ = radius;
    changed();
}

ColliderShape SphereCollider::worldShape() const {
    Vec3 scale = worldScale();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.position = worldCenter();
    s.rotation = transform() ? transform()->rotation() : Quat{};
    // The largest axis scale applies to the whole ball, so it stays round: radius 0.5 at scale (1,
    // 2, 3) gives 1.5.
    s.radius = radius_ * std::max({scale.x, scale.y, scale.z});
    return s;
}

}  // namespace engine
