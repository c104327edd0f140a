#pragma once

#include <cmath>
#include <optional>

#include "engine/core/Math.h"

namespace engine {

// A 2D affine map, x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12.
// Composition reads like function application: (a * b) applies b first.
// Pixel frames here have y growing downward, so a positive rotation angle turns clockwise on screen.
struct Affine2 {
    float m00 = 1, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 1, m12 = 0;

    static constexpr Affine2 identity() { return {}; }
    static constexpr Affine2 translation(float tx, float ty) { return {1, 0, tx, 0, 1, ty}; }
    static constexpr Affine2 scaling(float sx, float sy) { return {sx, 0, 0, 0, sy, 0}; }
    static Affine2 rotation(float degrees) {
        float r = degrees * 3.14159265358979f / 180.0f;
        float c = std::cos(r), s = std::sin(r);
        return {c, -s, 0, s, c, 0};
    }
    // Rotation by a given angle about a point instead of the origin.
    static Affine2 rotation(float degrees, Vec2 centre) {
        return translation(centre.x, centre.y) * rotation(degrees) * translation(-centre.x, -centre.y);
    }
    // Maps rectangle `from` onto rectangle `to` (scale and translation only).
    static constexpr Affine2 rectToRect(const Rect& from, const Rect& to) {
        float sx = to.width / from.width, sy = to.height / from.height;
        return {sx, 0, to.x - from.x * sx, 0, sy, to.y - from.y * sy};
    }

    constexpr Affine2 operator*(const Affine2& b) const {
        return {m00 * b.m00 + m01 * b.m10, m00 * b.m01 + m01 * b.m11, m00 * b.m02 + m01 * b.m12 + m02,
                m10 * b.m00 + m11 * b.m10, m10 * b.m01 + m11 * b.m11, m10 * b.m02 + m11 * b.m12 + m12};
    }
    constexpr Vec2 apply(Vec2 p) const { return {m00 * p.x + m01 * p.y + m02, m10 * p.x + m11 * p.y + m12}; }
    constexpr float determinant() const { return m00 * m11 - m01 * m10; }

    // Empty when the map collapses the plane onto a line or a point.
    std::optional<Affine2> inverse() const {
        float det = determinant();
        if (det == 0.0f || !std::isfinite(det)) return std::nullopt;
        float i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
        return Affine2{i00, i01, -(i00 * m02 + i01 * m12), i10, i11, -(i10 * m02 + i11 * m12)};
    }

    constexpr bool operator==(const Affine2&) const = default;
};

}  // namespace engine
