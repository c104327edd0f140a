/*
 * Checks the shapes of box, sphere and capsule colliders in world space, and how their setters
 * treat bad values. A table of poses places an object, adds a collider to it and compares bounds()
 * and closestPoint() with values worked out by hand. No frame is stepped anywhere here, so the
 * answers must come from the transforms as they stand at the moment of the call. The setters are
 * checked through the colliders' revision counters, which move when a value really changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {
namespace {

// Compares each axis with a small tolerance, since turns and square roots leave rounding errors;
// the text names the case in a failure.
void expectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class ColliderGeometryTest : public ::testing::Test {
protected:
    // Has to exist before a test creates objects, because GameObject::create() is given no engine.
    Engine engine{EngineOptions::manual(1)};
};

// One pose and shape with the answers expected for it. Position, turn and scale belong to the
// object, while the make function sets the collider's own centre and size in the object's local
// space.
struct PoseCase {
    const char* name;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    // Makes the collider on the object.
    std::function<Collider*(GameObject*)> make;
    // In world space, as are the query and its closest point below. The bounds are aligned to the
    // world's axes even when the shape is turned.
    Vec3 boundsMin, boundsMax;
    // A query inside the shape is its own closest point; one outside maps to the surface.
    Vec3 query, closest;
};

Collider* box(GameObject* go, Vec3 center, Vec3 size) {
    auto* c = go->addComponent<BoxCollider>();
    c->setCenter(center);
    c->setSize(size);
    return c;
}
// The radius grows by the largest scale by magnitude, so the shape stays round: 0.5 under a scale
// of (1, -3, 2) becomes 0.5 * 3 = 1.5.
Collider* sphere(GameObject* go, Vec3 center, float radius) {
    auto* c = go->addComponent<SphereCollider>();
    c->setCenter(center);
    c->setRadius(radius);
    return c;
}
Collider* capsule(GameObject* go, Vec3 center, float radius, float height, int direction) {
    auto* c = go->addComponent<CapsuleCollider>();
    c->setCenter(center);
    c->setRadius(radius);
    c->setHeight(height);
    c->setDirection(direction);
    return c;
}

TEST_F(ColliderGeometryTest, WorldBoundsAndClosestPointFollowTheTransform) {
    const Quat none;
    // Sends local x to world -z and local z to world x, which decides the signs in the turned
    // cases below.
    const Quat yaw90 = Quat::angleAxis(90, {0, 1, 0});
    const Quat yaw45 = Quat::angleAxis(45, {0, 1, 0});
    const float d = std::sqrt(2.0f);  // half-diagonal of a unit-half box turned by 45°
    const PoseCase cases[] = {
        {"unit box at origin",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) {
             // Outside a box that is not turned, each coordinate is clamped by itself: 3 becomes
             // 0.5, 0.2 stays and -4 becomes -0.5.
             return box(g, {}, {1, 1, 1});
         },
         {-.5f, -.5f, -.5f},
         {.5f, .5f, .5f},
         {3, 0.2f, -4},
         {.5f, .2f, -.5f}},
        {"box point inside is itself",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) {
             return box(g, {}, {2, 2, 2});
         },
         {-1, -1, -1},
         {1, 1, 1},
         {0.3f, -0.2f, 0.1f},
         {0.3f, -0.2f, 0.1f}},
        {"box moved, centred off the origin",
         {10, 0, 0},
         none,
         {1, 1, 1},
         [](GameObject* g) {
             // The centre adds to the position: (10, 0, 0) + (0, 1, 0) = (10, 1, 0). With half
             // sizes of 1, y runs from 0 to 2, so the query at height 5 comes down to 2.
             return box(g, {0, 1, 0}, {2, 2, 2});
         },
         {9, 0, -1},
         {11, 2, 1},
         {10, 5, 0},
         {10, 2, 0}},
        {"box scaled stretches each axis",
         {},
         none,
         {2, 1, -3},
         [](GameObject* g) {
             // Half sizes of 0.5 times (2, 1, -3) give 1, 0.5 and 1.5. The sign of the scale has
             // to drop out, or minimum and maximum on z would change places.
             return box(g, {}, {1, 1, 1});
         },
         {-1, -.5f, -1.5f},
         {1, .5f, 1.5f},
         {0, 0, 9},
         {0, 0, 1.5f}},
        {"box turned 90° swaps x and z",
         {},
         yaw90,
         {1, 1, 1},
         [](GameObject* g) {
             // The half sizes (2, 0.5, 1) become (1, 0.5, 2) in world space, as the long side now
             // lies along z.
             return box(g, {}, {4, 1, 2});
         },
         {-1, -.5f, -2},
         {1, .5f, 2},
         {0, 0, 9},
         {0, 0, 2}},
        {"box turned 45° grows its bounds",
         {},
         yaw45,
         {1, 1, 1},
         [](GameObject* g) {
             // On x and z the half size of 1 becomes cos 45° + sin 45° = 1.414. The query on the x
             // axis meets the upright edge of the box, which lies at just that distance.
             return box(g, {}, {2, 2, 2});
         },
         {-d, -1, -d},
         {d, 1, d},
         {9, 0, 0},
         {d, 0, 0}},
        {"box centre turns with the object",
         {},
         yaw90,
         {1, 1, 1},
         [](GameObject* g) {
             // The centre (1, 0, 0) turns to (0, 0, -1), so z runs from -2 to 0. Without turning
             // the centre, the box would sit at x = 1 instead.
             return box(g, {1, 0, 0}, {2, 2, 2});
         },
         {-1, -1, -2},
         {1, 1, 0},
         {0, 0, -9},
         {0, 0, -2}},
        {"sphere",
         {1, 2, 3},
         none,
         {1, 1, 1},
         [](GameObject* g) { return sphere(g, {}, 2); },
         {-1, 0, 1},
         {3, 4, 5},
         {1, 2, 13},
         {1, 2, 5}},
        {"sphere inside point",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) { return sphere(g, {}, 1); },
         {-1, -1, -1},
         {1, 1, 1},
         {.1f, .1f, .1f},
         {.1f, .1f, .1f}},
        {"sphere takes the largest scale",
         {},
         none,
         {1, -3, 2},
         [](GameObject* g) { return sphere(g, {}, 0.5f); },
         {-1.5f, -1.5f, -1.5f},
         {1.5f, 1.5f, 1.5f},
         {5, 0, 0},
         {1.5f, 0, 0}},
        {"upright capsule, side",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) { return capsule(g, {}, .5f, 2, 1); },
         {-.5f, -1, -.5f},
         {.5f, 1, .5f},
         {3, .25f, 0},
         {.5f, .25f, 0}},
        {"upright capsule, above the cap",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) { return capsule(g, {}, .5f, 2, 1); },
         {-.5f, -1, -.5f},
         {.5f, 1, .5f},
         {0, 7, 0},
         {0, 1, 0}},
        {"capsule along x",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) { return capsule(g, {}, 1, 6, 0); },
         {-3, -1, -1},
         {3, 1, 1},
         {-9, 0, 0},
         {-3, 0, 0}},
        {"capsule along z scaled on its axis",
         {},
         none,
         {1, 1, 2},
         [](GameObject* g) { return capsule(g, {}, .5f, 2, 2); },
         {-.5f, -.5f, -2},
         {.5f, .5f, 2},
         {0, 0, 5},
         {0, 0, 2}},
        {"capsule shorter than its width is a ball",
         {},
         none,
         {1, 1, 1},
         [](GameObject* g) { return capsule(g, {}, 1, .5f, 1); },
         {-1, -1, -1},
         {1, 1, 1},
         {0, 4, 0},
         {0, 1, 0}},
        {"upright capsule laid down by the object",
         {},
         Quat::angleAxis(90, {0, 0, 1}),
         {1, 1, 1},
         [](GameObject* g) { return capsule(g, {}, .5f, 3, 1); },
         {-1.5f, -.5f, -.5f},
         {1.5f, .5f, .5f},
         {9, 0, 0},
         {1.5f, 0, 0}},
    };
    for (const auto& c : cases) {
        GameObject* go = GameObject::create(c.name);
        go->transform()->setPosition(c.position);
        go->transform()->setRotation(c.rotation);
        go->transform()->setLocalScale(c.scale);
        // The collider is added after the pose is set, so it must take up a transform that is
        // already in place. Objects of earlier cases remain, but the questions go to this collider
        // alone.
        Collider* collider = c.make(go);
        // Stops the test here, because the lines below use the pointer.
        ASSERT_NE(collider, nullptr);
        Bounds b = collider->bounds();
        expectNear(b.min(), c.boundsMin, std::string(c.name) + " bounds min");
        expectNear(b.max(), c.boundsMax, std::string(c.name) + " bounds max");
        expectNear(collider->closestPoint(c.query), c.closest, std::string(c.name) + " closest point");
    }
}

TEST_F(ColliderGeometryTest, ParentsMoveTurnAndScaleTheShape) {
    GameObject* parent = GameObject::create("parent");
    parent->transform()->setPosition({0, 5, 0});
    parent->transform()->setLocalScale({2, 2, 2});
    GameObject* child = GameObject::create("child", parent->transform());
    child->transform()->setLocalPosition({1, 0, 0});
    Collider* c = box(child, {}, {1, 1, 1});
    // The child's offset of 1 doubles under the parent's scale, which puts it at (2, 5, 0). The
    // half size of 0.5 doubles to 1, giving x from 1 to 3, y from 4 to 6 and z from -1 to 1.
    expectNear(c->bounds().min(), {1, 4, -1}, "min");
    expectNear(c->bounds().max(), {3, 6, 1}, "max");
    parent->transform()->setPosition({0, 0, 0});
    // Only the parent moved and nothing was set on the collider, so bounds kept from the earlier
    // call would still show y = 5.
    expectNear(c->bounds().center, {2, 0, 0}, "follows the parent without any step");
}

TEST_F(ColliderGeometryTest, BadSizesAreIgnoredAndGoodOnesCountAsChanges) {
    GameObject* go = GameObject::create("go");
    auto* b = go->addComponent<BoxCollider>();
    auto* s = go->addComponent<SphereCollider>();
    auto* k = go->addComponent<CapsuleCollider>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One setter call and whether it should count as a change. Calls that bring a negative, NaN or
    // infinite value, an unknown direction or the value already held should not.
    struct Step {
        const char* what;
        std::function<void()> apply;
        bool counts;
    };
    // The order matters, since each step meets the state the earlier ones left: the second
    // "trigger on" counts for nothing because the first took effect. "Same size" relies on a new
    // box measuring 1 on each side. A zero radius is accepted, unlike a negative one.
    const Step steps[] = {
        {"box negative size",
         [&] {
             b->setSize({-1, 1, 1});
         },
         false},
        {"box NaN size",
         [&] {
             b->setSize({1, nan, 1});
         },
         false},
        {"box same size",
         [&] {
             b->setSize({1, 1, 1});
         },
         false},
        {"box new size",
         [&] {
             b->setSize({1, 2, 1});
         },
         true},
        {"box infinite centre",
         [&] {
             b->setCenter({inf, 0, 0});
         },
         false},
        {"box new centre",
         [&] {
             b->setCenter({0, 1, 0});
         },
         true},
        {"box trigger on", [&] { b->setIsTrigger(true); }, true},
        {"box trigger on again", [&] { b->setIsTrigger(true); }, false},
        {"sphere negative radius", [&] { s->setRadius(-2); }, false},
        {"sphere zero radius", [&] { s->setRadius(0); }, true},
        {"capsule direction 3", [&] { k->setDirection(3); }, false},
        {"capsule direction -1", [&] { k->setDirection(-1); }, false},
        {"capsule direction 0", [&] { k->setDirection(0); }, true},
        {"capsule infinite height", [&] { k->setHeight(inf); }, false},
        {"capsule height 4", [&] { k->setHeight(4); }, true},
    };
    for (const auto& step : steps) {
        // Adding the three counters lets one comparison cover all three colliders. The test asks
        // whether the sum moved, not by how much.
        uint32_t before = b->revision() + s->revision() + k->revision();
        step.apply();
        uint32_t after = b->revision() + s->revision() + k->revision();
        EXPECT_EQ(after != before, step.counts) << step.what;
    }
    // The values are compared exactly, because they are stored as given and not computed. They
    // show that the refused calls left nothing behind, such as the 1 from the negative size.
    EXPECT_EQ(b->size(), Vec3(1, 2, 1));
    EXPECT_EQ(b->center(), Vec3(0, 1, 0));
    EXPECT_EQ(s->radius(), 0.0f);
    EXPECT_EQ(k->direction(), 0);
    EXPECT_EQ(k->height(), 4.0f);
}

}  // namespace
}  // namespace engine
