#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/ColliderGeometry.h"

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

Vec3 Collider::worldCenter() const { return transform() ? transform()->transformPoint(center_) : center_; }

Vec3 Collider::worldScale() const {
    if (!transform()) return {1, 1, 1};
    Vec3 s = transform()->lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

Bounds Collider::bounds() const { return shapeBounds(worldShape()); }

Vec3 Collider::closestPoint(Vec3 position) const { return shapeClosestPoint(worldShape(), position); }

}  // namespace engine
