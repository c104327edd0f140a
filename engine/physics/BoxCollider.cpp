/*
 * Keeps a box's size and derives its world shape from the transform on request.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Transform.h"
#include "engine/physics/ColliderGeometry.h"

namespace engine {

void BoxCollider::setSize(Vec3 size) {
    if (!finiteSize(size.x) || !finiteSize(size.y) || !finiteSize(size.z) || size == size_) return;
    size_ = size;
    changed();
}

ColliderShape BoxCollider::worldShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.position = worldCenter();
    s.rotation = transform() ? transform()->rotation() : Quat{};
    // Half of each scaled edge: size (2, 1, 4) at scale (1, 3, 1) gives (1, 1.5, 2).
    s.halfExtents = Vec3::scale(size_, worldScale()) * 0.5f;
    return s;
}

}  // namespace engine
