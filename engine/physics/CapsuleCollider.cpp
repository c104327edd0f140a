#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/ColliderGeometry.h"

namespace engine {

void CapsuleCollider::setRadius(float radius) {
    if (!finiteSize(radius) || radius == radius_) return;
    radius_ = radius;
    changed();
}

void CapsuleCollider::setHeight(float height) {
    if (!finiteSize(height) || height == height_) return;
    height_ = height;
    changed();
}

void CapsuleCollider::setDirection(int direction) {
    if (direction < 0 || direction > 2 || direction == direction_) return;
    direction_ = direction;
    changed();
}

ColliderShape CapsuleCollider::worldShape() const {
    Vec3 scale = worldScale();
    float along = direction_ == 0 ? scale.x : direction_ == 1 ? scale.y : scale.z;
    // The round part takes the larger of the two scales across the axis.
    float across = direction_ == 0 ? std::max(scale.y, scale.z)
                   : direction_ == 1 ? std::max(scale.x, scale.z)
                                     : std::max(scale.x, scale.y);
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.position = worldCenter();
    s.rotation = transform() ? transform()->rotation() : Quat{};
    s.direction = direction_;
    s.radius = radius_ * across;
    s.halfSegment = std::max(0.0f, height_ * along * 0.5f - s.radius);
    return s;
}

}  // namespace engine
