/*
 * Builds and combines 4x4 transforms for column vectors, addressed as (row, column), with the
 * translation in the last column. The builders write only the cells that differ from a
 * default-constructed matrix. In a product the right-hand matrix acts first, and trs gives the
 * same transform as translate * rotate * scale without the two multiplications. The multiply
 * methods differ in the w they put in and in what they do with the w that comes out.
 */
#include "engine/core/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::translate(Vec3 t) {
    Matrix4x4 r;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::scale(Vec3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
}

Matrix4x4 Matrix4x4::rotate(Quat q) {
    Matrix4x4 r;
    // The columns of a rotation matrix are the images of the three axes, so rotating the unit
    // vectors gives the matrix directly.
    Vec3 columns[3] = {q.rotate({1, 0, 0}), q.rotate({0, 1, 0}), q.rotate({0, 0, 1})};
    for (int c = 0; c < 3; ++c) {
        r(0, c) = columns[c].x;
        r(1, c) = columns[c].y;
        r(2, c) = columns[c].z;
    }
    return r;
}

// Multiplying whole columns by the factors scales along the local axes before the rotation. With
// no rotation, scale (2, 1, 1) and translation (5, 0, 0), the point (1, 0, 0) goes to 2 + 5 = 7 in
// x.
Matrix4x4 Matrix4x4::trs(Vec3 t, Quat q, Vec3 s) {
    Matrix4x4 r = rotate(q);
    const float factors[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) r(row, c) *= factors[c];
    }
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

// The camera looks along -z, and fovY is the full vertical angle in degrees: 90 gives f = 1. After
// the division by w, z = -nearPlane lands on -1 and z = -farPlane on 1. The planes must differ and
// aspect must not be 0, as both are divided by.
Matrix4x4 Matrix4x4::perspective(float fovY, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovY * 0.5f * 3.14159265358979f / 180.0f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    r(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    // Puts -z into w, which makes distant points shrink when multiplyPoint divides by it.
    r(3, 2) = -1;
    r(3, 3) = 0;
    return r;
}

// Maps the box linearly to -1..1 on each axis, with nearPlane and farPlane as distances along -z.
// Left 0 and right 800 give a factor of 0.0025 and an offset of -1, so x = 800 lands on 1.
// Opposite bounds must differ.
Matrix4x4 Matrix4x4::orthographic(float left, float right, float bottom, float top, float nearPlane,
                                  float farPlane) {
    Matrix4x4 r;
    r(0, 0) = 2 / (right - left);
    r(1, 1) = 2 / (top - bottom);
    r(2, 2) = -2 / (farPlane - nearPlane);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
    // A separate result keeps both operands intact while they are read, even when a matrix is
    // multiplied by itself.
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * b(k, c);
            r(row, c) = sum;
        }
    }
    return r;
}

Vec4 Matrix4x4::operator*(Vec4 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

// For projections, where w varies from point to point. A w of 0 has no finite image, so the
// components are then returned undivided.
Vec3 Matrix4x4::multiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    const float w = r.w != 0 ? r.w : 1;
    return {r.x / w, r.y / w, r.z / w};
}

// Skips the division, so it matches multiplyPoint only where the last row is (0, 0, 0, 1), as in
// trs.
Vec3 Matrix4x4::multiplyPoint3x4(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
}

// w = 0 cancels the translation column, as suits directions and offsets.
Vec3 Matrix4x4::multiplyVector(Vec3 v) const {
    Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

Matrix4x4 Matrix4x4::transposed() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) r(row, c) = (*this)(c, row);
    }
    return r;
}

// Cofactor expansion over 2x2 sub-determinants of the upper and lower row pairs.
Matrix4x4 Matrix4x4::inverse() const {
    const Matrix4x4& a = *this;
    const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    // Each s pairs with the c of the complementary columns. A diagonal of 2, 4, 5, 1 has s0 = 8
    // and c5 = 5, so det = 40 and r(0, 0) becomes 4 * 5 / 40 = 0.5.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    Matrix4x4 r;
    // A matrix without a usable inverse gives all zeros, which callers can tell from a real
    // inverse. The test is for exactly 0, so nearly singular matrices are still inverted, with
    // large values.
    if (det == 0 || !std::isfinite(det)) {
        r.m.fill(0);
        return r;
    }
    const float k = 1 / det;
    r(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
    r(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
    r(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
    r(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
    r(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
    r(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
    r(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
    r(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
    r(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
    r(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
    r(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
    r(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
    r(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
    r(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
    r(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
    r(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
    return r;
}

}  // namespace engine
