/*
 * Checks Matrix4x4 against values worked out by hand: moving points and directions, inverting,
 * transposing and projecting. Results that involve rounding are compared within a small tolerance,
 * while the singular inverse and the double transpose must match exactly.
 */
#include <gtest/gtest.h>

#include "engine/core/Matrix4x4.h"

using engine::Matrix4x4;
using engine::Quat;
using engine::Vec3;

namespace {

void expectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

}  // namespace

// Each case sends one input through both multiplyPoint, which applies the translation, and
// multiplyVector, which leaves it out.
TEST(Matrix4x4, TransformsPointsAndDirections) {
    struct Case {
        const char* what;
        Matrix4x4 matrix;
        Vec3 in, point, direction;
    };
    // In the trs case (1,0,0) is scaled to (2,0,0), turned about z to (0,2,0), then moved to
    // (10,2,0); the direction stops at (0,2,0). The view cases put what lies ahead at negative z:
    // from z = 5 the origin lands at -5.
    Case cases[] = {
        {"translate", Matrix4x4::translate({1, 2, 3}), {1, 1, 1}, {2, 3, 4}, {1, 1, 1}},
        {"scale", Matrix4x4::scale({2, 3, 4}), {1, 1, 1}, {2, 3, 4}, {2, 3, 4}},
        {"rotate 90 about y",
         Matrix4x4::rotate(Quat::angleAxis(90, {0, 1, 0})),
         {1, 0, 0},
         {0, 0, -1},
         {0, 0, -1}},
        {"trs scales first, translates last",
         Matrix4x4::trs({10, 0, 0}, Quat::angleAxis(90, {0, 0, 1}), {2, 2, 2}),
         {1, 0, 0},
         {10, 2, 0},
         {0, 2, 0}},
        {"look at -z from +z",
         Matrix4x4::lookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0}),
         {0, 0, 0},
         {0, 0, -5},
         {0, 0, 0}},
        {"look along +z: right stays right",
         Matrix4x4::lookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
         {1, 2, 5},
         {1, 2, -5},
         {1, 2, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(c.matrix.multiplyPoint(c.in), c.point);
        expectNear(c.matrix.multiplyVector(c.in), c.direction);
        // The rotation agrees with the quaternion's own.
        if (std::string(c.what).starts_with("rotate"))
            expectNear(c.matrix.multiplyVector(c.in), Quat::angleAxis(90, {0, 1, 0}).rotate(c.in));
    }
}

TEST(Matrix4x4, InverseUndoesAndSingularGivesZero) {
    Matrix4x4 m = Matrix4x4::trs({1, -2, 3}, Quat::euler(10, 20, 30), {2, 0.5f, 3});
    Matrix4x4 product = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    // A zero scale on y makes the matrix singular, and the result is a default-constructed matrix
    // instead of infinities or NaNs.
    EXPECT_EQ(Matrix4x4::scale({1, 0, 1}).inverse(), Matrix4x4{});
    EXPECT_EQ(m.transposed().transposed(), m);
}

// The camera looks along negative z, so near 1 and far 100 lie at z = -1 and z = -100, and map to
// depths -1 and 1.
TEST(Matrix4x4, ProjectionsMapNearAndFarToClipDepth) {
    Matrix4x4 perspective = Matrix4x4::perspective(60, 2, 1, 100);
    EXPECT_NEAR(perspective.multiplyPoint({0, 0, -1}).z, -1, 1e-4f);
    EXPECT_NEAR(perspective.multiplyPoint({0, 0, -100}).z, 1, 1e-4f);
    // The top of the view cone at distance 1 is tan(30 degrees).
    EXPECT_NEAR(perspective.multiplyPoint({0, std::tan(3.14159265f / 6), -1}).y, 1, 1e-4f);
    // The box from (0,0) to (200,100) maps its corners to (-1,-1) and (1,1).
    Matrix4x4 ortho = Matrix4x4::ortho(0, 200, 0, 100, -1, 1);
    expectNear(ortho.multiplyPoint({200, 100, 0}), {1, 1, 0});
    expectNear(ortho.multiplyPoint({0, 0, 0}), {-1, -1, 0});
}
