/*
 * Keeps the capsule's sizes in local units and calls changed() only when a setter takes a new,
 * valid value; scale and centre enter when worldShape() is built.
 */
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
    // A height below twice the radius is accepted; capsuleShape() then clamps the segment to zero.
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
    return capsuleShape(radius_, height_, direction_);
}

}  // namespace engine
