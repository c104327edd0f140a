#include "engine/gfx/Frustum.h"

#include <cmath>

namespace engine {

namespace {

// Clip-space inequality -w <= x <= w (and the same for y, z) gives row3 +/- rowK >= 0.
Plane planeFrom(const Matrix4x4& m, int row, float sign) {
    Vec3 n{m(3, 0) + sign * m(row, 0), m(3, 1) + sign * m(row, 1), m(3, 2) + sign * m(row, 2)};
    float d = m(3, 3) + sign * m(row, 3);
    float length = n.length();
    if (length <= 0) return {{0, 0, 0}, d};  // degenerate: keeps everything when d >= 0
    return {n / length, d / length};
}

}  // namespace

Bounds transformBounds(const Bounds& box, const Matrix4x4& m) {
    // Renderers' matrices are affine: the same sums as multiplyPoint, without its divide by 1.
    const Vec3 p = box.center;
    const bool affine = m(3, 0) == 0 && m(3, 1) == 0 && m(3, 2) == 0 && m(3, 3) == 1;
    const Vec3 c = affine ? Vec3{m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                                 m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                                 m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)}
                          : m.multiplyPoint(p);
    float e[3];
    for (int row = 0; row < 3; ++row) {
        e[row] = std::abs(m(row, 0)) * box.extents.x + std::abs(m(row, 1)) * box.extents.y +
                 std::abs(m(row, 2)) * box.extents.z;
    }
    return {c, {e[0], e[1], e[2]}};
}

Frustum::Frustum(const Matrix4x4& m)
    : planes_{planeFrom(m, 0, 1),  planeFrom(m, 0, -1), planeFrom(m, 1, 1),
              planeFrom(m, 1, -1), planeFrom(m, 2, 1),  planeFrom(m, 2, -1)} {}

bool Frustum::intersects(const Bounds& box) const {
    for (const Plane& p : planes_) {
        // The box's reach along the plane's normal.
        float reach = std::abs(p.normal.x) * box.extents.x + std::abs(p.normal.y) * box.extents.y +
                      std::abs(p.normal.z) * box.extents.z;
        if (p.signedDistance(box.center) < -reach) return false;
    }
    return true;
}

}  // namespace engine
