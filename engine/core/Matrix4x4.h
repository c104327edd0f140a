#pragma once

#include <array>

#include "engine/core/Math.h"

namespace engine {

// A 4x4 float matrix acting on column vectors (p' = M * p), stored column by column as GL
// takes it: element (row r, column c) is m[c * 4 + r].
struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
    constexpr bool operator==(const Matrix4x4&) const = default;
    const float* data() const { return m.data(); }

    static constexpr Matrix4x4 identity() { return {}; }
    static Matrix4x4 translate(Vec3 t);
    static Matrix4x4 scale(Vec3 s);
    static Matrix4x4 rotate(Quat q);
    // Translation * rotation * scale: scales first, then rotates, then moves.
    static Matrix4x4 trs(Vec3 t, Quat q, Vec3 s);
    // GL clip space (depth -1 at `nearPlane`, +1 at `farPlane`) from a view space that looks
    // down -Z; `fovY` is the vertical field of view in degrees.
    static Matrix4x4 perspective(float fovY, float aspect, float nearPlane, float farPlane);
    static Matrix4x4 orthographic(float left, float right, float bottom, float top, float nearPlane,
                                  float farPlane);

    Matrix4x4 operator*(const Matrix4x4& b) const;
    Vec4 operator*(Vec4 v) const;
    // The point with w = 1, divided by the resulting w.
    Vec3 multiplyPoint(Vec3 p) const;
    // The point with w = 1, ignoring the projective row (affine matrices).
    Vec3 multiplyPoint3x4(Vec3 p) const;
    // The direction with w = 0.
    Vec3 multiplyVector(Vec3 v) const;

    Matrix4x4 transposed() const;
    // The general inverse; a singular matrix gives the zero matrix.
    Matrix4x4 inverse() const;
};

}  // namespace engine
