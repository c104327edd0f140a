/*
 * Checks matrix, projection, camera, frustum and bounds maths against values worked out by hand or
 * reached by a second route. The plain tests use matrices and boxes alone, while CameraTest adds
 * an engine with a fixed 200 by 100 screen, so that a full-screen camera has a known aspect of 2.
 * The expectNear overloads allow a small tolerance, since rotations and divisions rarely give
 * exact floats.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Frustum.h"

namespace engine {
namespace {

void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectNear(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[static_cast<size_t>(i)], b.m[static_cast<size_t>(i)], 1e-4f) << i;
}

TEST(Matrix4x4, ComposesAndInvertsAsTheTransformDoes) {
    Matrix4x4 m = Matrix4x4::trs({1, 2, 3}, Quat::euler(30, 45, 60), {2, 3, 0.5f});
    Quat q = Quat::euler(30, 45, 60);
    Vec3 p{0.5f, -1, 4};
    // Scale comes first, then rotation, then translation: (0.5, -1, 4) scales to (1, -3, 2), is
    // rotated, and is last moved by (1, 2, 3).
    expectNear(m.multiplyPoint(p), Vec3{1, 2, 3} + q.rotate(Vec3::scale({2, 3, 0.5f}, p)));
    // A vector has no position, so it is scaled to (2, 0, 0) and rotated but not moved.
    expectNear(m.multiplyVector({1, 0, 0}), q.rotate({2, 0, 0}));
    expectNear(m * m.inverse(), Matrix4x4::identity());
    expectNear(m.inverse() * m, Matrix4x4::identity());
    expectNear(m.transposed().transposed(), m);
    // A zero scale on Y flattens space and cannot be undone; inverse answers with an all-zero
    // matrix instead of dividing by a zero determinant.
    Matrix4x4 singular = Matrix4x4::scale({1, 0, 1});
    for (float v : singular.inverse().m) EXPECT_EQ(v, 0.0f);
}

TEST(Matrix4x4, ProjectionsMapTheirVolumeOntoClipSpace) {
    struct Case {
        const char* name;
        Matrix4x4 projection;
        Vec3 view;  // a point in view space (looking down -Z)
        Vec3 ndc;
    };
    // About 0.577: the half height of the view at distance 1. At aspect 2 the half width is 2 * t,
    // and at the far plane, distance 10, both are ten times larger.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);  // half of a 60 degree view
    const Case cases[] = {
        {"perspective near centre", Matrix4x4::perspective(60, 2, 1, 10), {0, 0, -1}, {0, 0, -1}},
        {"perspective far centre", Matrix4x4::perspective(60, 2, 1, 10), {0, 0, -10}, {0, 0, 1}},
        {"perspective top right near", Matrix4x4::perspective(60, 2, 1, 10), {2 * t, t, -1}, {1, 1, -1}},
        {"perspective bottom left far",
         Matrix4x4::perspective(60, 2, 1, 10),
         {-20 * t, -10 * t, -10},
         {-1, -1, 1}},
        {"ortho corner", Matrix4x4::ortho(-4, 4, -2, 2, 1, 11), {4, -2, -1}, {1, -1, -1}},
        {"ortho far", Matrix4x4::ortho(-4, 4, -2, 2, 1, 11), {0, 0, -11}, {0, 0, 1}},
        {"ortho off-centre", Matrix4x4::ortho(0, 10, 0, 5, 0, 1), {5, 2.5f, -0.5f}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The perspective rows need multiplyPoint to divide by w: for the far corner w is 10,
        // which brings -20 * t back to the edge at -1.
        expectNear(c.projection.multiplyPoint(c.view), c.ndc);
    }
}

class CameraTest : public ::testing::Test {
protected:
    CameraTest() : engine(options()) {}
    // Static because it runs while the `engine` member is still being constructed.
    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual();
        o.screenWidth = 200;
        o.screenHeight = 100;
        return o;
    }
    Camera* camera(Vec3 position, Quat rotation = {}) {
        GameObject* o = GameObject::create("camera");
        o->transform()->setPosition(position);
        o->transform()->setRotation(rotation);
        return o->addComponent<Camera>();
    }
    Engine engine;
};

TEST_F(CameraTest, ViewportAndAspectFollowTheTarget) {
    Camera* c = camera({});
    EXPECT_EQ(c->pixelRect(), (PixelRect{0, 0, 200, 100}));
    EXPECT_FLOAT_EQ(c->aspect(), 2);
    // The rect is in fractions of the target: x starts at 0.5 * 200 = 100 and the width is 100, so
    // 100 by 100 pixels give aspect 1.
    c->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(c->pixelRect(), (PixelRect{100, 0, 100, 100}));
    EXPECT_FLOAT_EQ(c->aspect(), 1);
    c->rect = {-0.5f, 0.5f, 3, 3};  // clamped to the target
    EXPECT_EQ(c->pixelRect(), (PixelRect{0, 50, 200, 50}));
    // A target texture takes the place of the screen, so the viewport is measured in its 64 by 32
    // pixels.
    c->targetTexture = std::make_shared<RenderTexture>(64, 32);
    c->rect = {0, 0, 1, 1};
    EXPECT_EQ(c->pixelRect(), (PixelRect{0, 0, 64, 32}));
    // A set aspect overrides the one from the viewport until resetAspect; then 64 / 32 = 2 counts
    // again.
    c->setAspect(0.5f);
    EXPECT_FLOAT_EQ(c->aspect(), 0.5f);
    c->resetAspect();
    EXPECT_FLOAT_EQ(c->aspect(), 2);
    c->rect = {0, 0, 0, 0};  // an empty viewport has no aspect of its own
    EXPECT_FLOAT_EQ(c->aspect(), 1);
}

TEST_F(CameraTest, ViewportPointsOfAPerspectiveAndAnOrthographicCamera) {
    // Looking along -X from x = 10; +Y stays up, so the camera's right is world +Z.
    Camera* c = camera({10, 0, 0}, Quat::angleAxis(-90, {0, 1, 0}));
    expectNear(c->transform()->transformDirection({0, 0, 1}), {-1, 0, 0});
    // The z of a viewport point is its distance along the view direction, so the origin is 10
    // ahead and x = 20 is 10 behind, at -10.
    expectNear(c->worldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
    expectNear(c->worldToViewportPoint({20, 0, 0}), {0.5f, 0.5f, -10});
    // At distance 10 the view reaches 10 * tan 30 = 5.77 up and, at aspect 2, 11.55 to the side,
    // so the point lands on the top right corner. The field of view is left at its default, which
    // must be 60 degrees for this to hold.
    const float halfHeight = 10 * std::tan(30.0f * 3.14159265f / 180.0f);
    expectNear(c->worldToViewportPoint({0, halfHeight, 2 * halfHeight}), {1, 1, 10});

    c->orthographic = true;
    c->orthographicSize = 2;  // 4 high, 8 wide at aspect 2
    expectNear(c->worldToViewportPoint({5, -2, -4}), {0, 0, 5});
    // Right is +Z, so x is 0.5 + 2 / 8 = 0.75 and y is 0.5 + 1 / 4 = 0.75; the depth is 10 + 3 =
    // 13.
    expectNear(c->worldToViewportPoint({-3, 1, 2}), {0.75f, 0.75f, 13});
}

TEST_F(CameraTest, FrustumKeepsWhatTheCameraSeesAndDropsTheRest) {
    Camera* c = camera({0, 0, -10});  // looking along +Z at the origin
    c->nearClipPlane = 1;
    c->farClipPlane = 100;
    // Built from the matrix as it is now, so the clip planes have to be set first.
    const Frustum f(c->worldToClipMatrix());
    struct Case {
        const char* name;
        Bounds box;
        bool seen;
    };
    // Boxes are centre and half size. The near plane lies at z = -9 and the far plane at z = 90.
    // At z = 0 the view is 11.55 wide to each side, so the box starting at x = 11.5 just pokes in,
    // while the one above starts at y = 7, over the 6.35 the view reaches even at the box's far
    // side.
    const Case cases[] = {
        {"in front", {{0, 0, 0}, {1, 1, 1}}, true},
        {"behind the camera", {{0, 0, -20}, {1, 1, 1}}, false},
        {"nearer than the near plane", {{0, 0, -9.6f}, {0.2f, 0.2f, 0.2f}}, false},
        {"beyond the far plane", {{0, 0, 95}, {1, 1, 1}}, false},
        {"straddling the far plane", {{0, 0, 90}, {1, 1, 1}}, true},
        {"far to the right", {{30, 0, 0}, {1, 1, 1}}, false},
        {"poking in from the right", {{12.5f, 0, 0}, {1, 1, 1}}, true},
        {"above", {{0, 8, 0}, {1, 1, 1}}, false},
        {"large around the camera", {{0, 0, -10}, {50, 50, 50}}, true},
    };
    for (const Case& k : cases) EXPECT_EQ(f.intersects(k.box), k.seen) << k.name;
}

TEST(Bounds, TransformedBoxEnclosesTheTransformedCorners) {
    const Bounds box{{1, 0, 0}, {1, 2, 0.5f}};
    // The centre (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (0, 7, 0). The
    // half sizes double to (2, 4, 1), and the quarter turn swaps x and y.
    const Matrix4x4 m = Matrix4x4::trs({0, 5, 0}, Quat::angleAxis(90, {0, 0, 1}), {2, 2, 2});
    const Bounds out = transformBounds(box, m);
    expectNear(out.center, {0, 7, 0});
    expectNear(out.extents, {4, 2, 1});
    // A corner of the box, so points on the surface count as inside; the top is at y = 9, which
    // leaves 9.5 out.
    EXPECT_TRUE(out.contains({-4, 5, 1}));
    EXPECT_FALSE(out.contains({0, 9.5f, 0}));
    EXPECT_EQ(Bounds::fromMinMax({-1, -1, -1}, {3, 1, 1}), (Bounds{{1, 0, 0}, {2, 1, 1}}));
}

TEST_F(CameraTest, TransformMatrixMatchesItsPointMapping) {
    GameObject* parent = GameObject::create("p");
    parent->transform()->setLocalPosition({3, 0, 0});
    parent->transform()->setLocalRotation(Quat::angleAxis(30, {0, 1, 0}));
    // Uneven parent scale over a rotated child gives a shear, which no single position, rotation
    // and scale can express, so the matrix has to combine the whole chain.
    parent->transform()->setLocalScale({1, 2, 3});
    GameObject* child = GameObject::create("c", parent->transform());
    child->transform()->setLocalPosition({0, 1, 1});
    child->transform()->setLocalRotation(Quat::angleAxis(45, {1, 0, 0}));
    Transform* t = child->transform();
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-1, 0.5f, 2}}) {
        expectNear(t->localToWorldMatrix().multiplyPoint(p), t->transformPoint(p));
        expectNear(t->worldToLocalMatrix().multiplyPoint(t->transformPoint(p)), p);
    }
}

}  // namespace
}  // namespace engine
