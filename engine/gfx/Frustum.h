#pragma once

#include <array>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

// The box around `box` after `m` (an affine matrix): its centre moved, its half sizes summed over
// the absolute axes of `m`.
Bounds transformBounds(const Bounds& box, const Matrix4x4& m);

// A plane as n . p + d = 0, with n of unit length; points on the side n points to are in front.
struct Plane {
    Vec3 normal{0, 1, 0};
    float distance = 0;

    float signedDistance(Vec3 p) const { return Vec3::dot(normal, p) + distance; }
};

// The six planes that bound what a camera sees (left, right, bottom, top, near, far), all facing
// inwards, taken from a world-to-clip matrix (GL clip space).
class Frustum {
public:
    explicit Frustum(const Matrix4x4& worldToClip);

    const std::array<Plane, 6>& planes() const { return planes_; }
    // False only when the box lies wholly outside one plane; boxes near a corner may pass.
    bool intersects(const Bounds& box) const;

private:
    std::array<Plane, 6> planes_;
};

}  // namespace engine
