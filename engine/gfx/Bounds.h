#pragma once

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

// An axis-aligned box, as a centre and half sizes.
struct Bounds {
    Vec3 center;
    Vec3 extents;

    constexpr Vec3 min() const { return center - extents; }
    constexpr Vec3 max() const { return center + extents; }
    constexpr Vec3 size() const { return extents * 2.0f; }
    constexpr bool operator==(const Bounds&) const = default;

    static constexpr Bounds fromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

    constexpr bool contains(Vec3 p) const {
        Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }

    // The box around this box after `m` (an affine matrix): its centre moved, its half sizes
    // summed over the absolute axes of `m`.
    Bounds transformed(const Matrix4x4& m) const {
        Vec3 c = m.multiplyPoint(center);
        Vec3 e;
        for (int row = 0; row < 3; ++row) {
            float v = std::abs(m(row, 0)) * extents.x + std::abs(m(row, 1)) * extents.y +
                      std::abs(m(row, 2)) * extents.z;
            (row == 0 ? e.x : row == 1 ? e.y : e.z) = v;
        }
        return {c, e};
    }
};

}  // namespace engine
