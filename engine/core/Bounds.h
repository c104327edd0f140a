#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box: its centre and half its size on each axis.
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
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    // Grows to take in p.
    constexpr void encapsulate(Vec3 p) {
        Vec3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        *this = fromMinMax(lo, hi);
    }
};

}  // namespace engine
