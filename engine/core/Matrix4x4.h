/*
 * Builds and combines the engine's transforms: move, scale and rotate matrices, two projections
 * and a view matrix, all meant for column vectors. The builders return plain values that operator*
 * chains, the rightmost factor reaching the vector first, so a full chain reads projection * view
 * * model. multiplyPoint and multiplyVector then carry a position or a direction through the
 * result. Functions that yield a matrix compute a fresh one and leave their operands alone.
 */
#pragma once

#include <array>
#include <cmath>

#include "engine/core/Math.h"

namespace engine {

// A 4x4 float matrix stored column by column, the layout GL's uniform upload takes as it is.
// Element (row r, column c) is m[c * 4 + r]; vectors are columns, so (a * b) applies b first.
struct Matrix4x4 {
    // Starts as all zeros, not as the identity; scale() and perspective() rely on this for the
    // elements they leave unwritten.
    std::array<float, 16> m{};

    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
    // Compares elements exactly, so results that differ by rounding are unequal, and a matrix
    // holding a NaN does not equal itself.
    constexpr bool operator==(const Matrix4x4&) const = default;
    const float* data() const { return m.data(); }

    static constexpr Matrix4x4 identity() {
        Matrix4x4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    static constexpr Matrix4x4 translate(Vec3 t) {
        Matrix4x4 r = identity();
        // Elements 12 to 14 are the last column, which a product multiplies by w: points (w = 1)
        // move, directions (w = 0) do not.
        r.m[12] = t.x;
        r.m[13] = t.y;
        r.m[14] = t.z;
        return r;
    }
    static constexpr Matrix4x4 scale(Vec3 s) {
        Matrix4x4 r;
        r.m[0] = s.x;
        r.m[5] = s.y;
        r.m[10] = s.z;
        r.m[15] = 1;
        return r;
    }
    // Expects a unit quaternion; another length would distort the result, as the formulas do not
    // normalise. A quarter turn about z has z = w = 0.7071, so zz = wz = 0.5: the first column
    // becomes (0, 1, 0) and x turns into y.
    static constexpr Matrix4x4 rotate(Quat q) {
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        Matrix4x4 r = identity();
        r(0, 0) = 1 - 2 * (yy + zz);
        r(0, 1) = 2 * (xy - wz);
        r(0, 2) = 2 * (xz + wy);
        r(1, 0) = 2 * (xy + wz);
        r(1, 1) = 1 - 2 * (xx + zz);
        r(1, 2) = 2 * (yz - wx);
        r(2, 0) = 2 * (xz - wy);
        r(2, 1) = 2 * (yz + wx);
        r(2, 2) = 1 - 2 * (xx + yy);
        return r;
    }
    // Scale, then rotation, then translation.
    static constexpr Matrix4x4 trs(Vec3 t, Quat q, Vec3 s) { return translate(t) * rotate(q) * scale(s); }

    // GL's view space (looking down -z), depth mapped to [-1, 1] as GL clips it.
    static Matrix4x4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
        float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265358979f / 180.0f);
        Matrix4x4 r;
        r(0, 0) = f / aspect;
        r(1, 1) = f;
        // With near 1 and far 3 this is -2 and the next element -3. A point at z = -1 gets depth 2
        // - 3 = -1 and w = 1, so -1; one at z = -3 gets 6 - 3 = 3 and w = 3, so 1. Equal planes
        // would divide by zero.
        r(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
        r(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
        // Puts -z into w, so the later divide shrinks things with distance; element (3, 3) has to
        // stay 0 for that.
        r(3, 2) = -1;
        return r;
    }
    static constexpr Matrix4x4 ortho(float left, float right, float bottom, float top, float nearPlane,
                                     float farPlane) {
        Matrix4x4 r = identity();
        // Each axis is scaled to a length of 2 and then shifted to centre on 0. For left 0 and
        // right 800 the scale is 0.0025 and the shift -1, so x = 800 lands on 1.
        r(0, 0) = 2 / (right - left);
        r(1, 1) = 2 / (top - bottom);
        r(2, 2) = -2 / (farPlane - nearPlane);
        r(0, 3) = -(right + left) / (right - left);
        r(1, 3) = -(top + bottom) / (top - bottom);
        r(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
        return r;
    }
    // The view matrix of an eye at `eye` looking at `target`, for the engine's left-handed world
    // (x right, y up, z forward): world right stays right on screen, and the view space is GL's,
    // looking down -z.
    static Matrix4x4 lookAt(Vec3 eye, Vec3 target, Vec3 up) {
        Vec3 f = (target - eye).normalized();
        // up need not be perpendicular to f, since u is rebuilt below from f and s, but it must
        // not be parallel to it: the cross product would be zero and give no right direction.
        Vec3 s = Vec3::cross(up, f).normalized();
        Vec3 u = Vec3::cross(f, s);
        Matrix4x4 r = identity();
        r(0, 0) = s.x, r(0, 1) = s.y, r(0, 2) = s.z;
        r(1, 0) = u.x, r(1, 1) = u.y, r(1, 2) = u.z;
        // Negating forward turns the left-handed world into GL's right-handed view space, so the
        // rotation part mirrors (determinant -1).
        r(2, 0) = -f.x, r(2, 1) = -f.y, r(2, 2) = -f.z;
        // The last column is the rotated eye position negated, which brings the eye to the origin;
        // the z row is already negated, hence the plus sign on f.
        r(0, 3) = -Vec3::dot(s, eye);
        r(1, 3) = -Vec3::dot(u, eye);
        r(2, 3) = Vec3::dot(f, eye);
        return r;
    }

    // Order matters: translate by 1 times scale by 2 takes x = 3 to 7, the reverse order to 8.
    constexpr Matrix4x4 operator*(const Matrix4x4& b) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * b(k, c);
                r(row, c) = sum;
            }
        return r;
    }
    constexpr Vec4 operator*(Vec4 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
    // A point (w = 1) with the perspective divide.
    constexpr Vec3 multiplyPoint(Vec3 p) const {
        Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
        // A w of 0 has no finite point to divide to; the coordinates then come back undivided
        // instead of as infinities.
        float w = r.w != 0 ? r.w : 1;
        return {r.x / w, r.y / w, r.z / w};
    }
    // A direction (w = 0): no translation.
    constexpr Vec3 multiplyVector(Vec3 v) const {
        Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
        return {r.x, r.y, r.z};
    }
    constexpr Matrix4x4 transposed() const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) r(row, c) = (*this)(c, row);
        return r;
    }
    // The inverse by cofactors; a singular matrix gives all zeros.
    constexpr Matrix4x4 inverse() const {
        const auto& a = m;
        Matrix4x4 r;
        auto& o = r.m;
        // Each element is a signed 3x3 determinant, already placed transposed, so only the
        // division by the determinant remains. The terms read a and write the separate o, so no
        // input is overwritten midway.
        o[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
               a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        o[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
               a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        o[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
               a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        o[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        o[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
               a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        o[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
               a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        o[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
               a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        o[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        o[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
               a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        o[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
               a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        o[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        o[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        o[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
               a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        o[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
               a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        o[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        o[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // The first row of the cofactor result times the first column of the input gives the
        // determinant, reusing work done above. For scale(2, 4, 5), o[0] is 20 and det is 2 * 20 =
        // 40, so o[0] ends as 0.5.
        float det = a[0] * o[0] + a[1] * o[4] + a[2] * o[8] + a[3] * o[12];
        if (det == 0) return Matrix4x4{};
        for (float& v : o) v /= det;
        return r;
    }
};

}  // namespace engine
