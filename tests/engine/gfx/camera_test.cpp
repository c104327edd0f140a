/*
 * Checks the list of enabled cameras that an engine keeps, sorted by depth and then by when each
 * was enabled, and the main camera picked from it. Each table case starts with three new cameras,
 * changes them, and compares the names in the list at once and again after a frame, so that a
 * change taking effect too late or undone by the frame shows up. The static Camera calls follow
 * one engine at a time, which the last test shows by nesting two.
 */
#include "engine/gfx/Camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

using Names = std::vector<std::string>;

// Three cameras on the root objects "a", "b" and "c", made in that order, all at depth 0.
struct Cameras {
    // Must come first: members are initialised in this order, so the engine is running when the
    // cameras are made, and a, b and c are enabled in that order.
    Engine engine{EngineOptions::manual()};
    Camera* a = make("a");
    Camera* b = make("b");
    Camera* c = make("c");

    static Camera* make(const char* name) { return GameObject::create(name)->addComponent<Camera>(); }
    static Names names(const std::vector<Camera*>& cameras) {
        Names out;
        for (Camera* camera : cameras) out.push_back(camera->gameObject()->name());
        return out;
    }
};

struct OrderCase {
    const char* what;
    std::function<void(Cameras&)> act;
    Names expected;
};

TEST(CameraOrder, EnabledCamerasInDepthOrderEqualDepthsInEnablingOrder) {
    // The last row matters because NaN compares false with every number, which would break a plain
    // depth comparison in a sort; the list must still put it after 1e30.
    const OrderCase cases[] = {
        {"ascending depth",
         [](Cameras& k) { k.a->setDepth(2), k.b->setDepth(0), k.c->setDepth(1); },
         {"b", "c", "a"}},
        {"equal depths in the order they were enabled",
         [](Cameras& k) { k.a->setEnabled(false), k.a->setEnabled(true); },
         {"b", "c", "a"}},
        {"a depth change re-sorts",
         [](Cameras& k) {
             k.a->setDepth(0), k.b->setDepth(1), k.c->setDepth(2);
             // Reading the list between the changes lets it settle in sorted order, so the next
             // setDepth has to make it sort again.
             Camera::allCameras();
             k.c->setDepth(-1);
         },
         {"c", "a", "b"}},
        {"back to an equal depth keeps the enabling order",
         [](Cameras& k) {
             k.a->setDepth(5);
             Camera::allCameras();
             // Before this the order is b, c, a. Re-sorting that list by depth alone would leave a
             // last; it returns to the front because its enabling is the oldest.
             k.a->setDepth(0);
         },
         {"a", "b", "c"}},
        {"a disabled camera leaves", [](Cameras& k) { k.b->setEnabled(false); }, {"a", "c"}},
        {"an inactive object's camera leaves and comes back last",
         [](Cameras& k) {
             k.a->gameObject()->setActive(false);
             EXPECT_EQ(Cameras::names(Camera::allCameras()), (Names{"b", "c"}));
             k.a->gameObject()->setActive(true);
         },
         {"b", "c", "a"}},
        {"a destroyed camera leaves at once, before its frame ends",
         [](Cameras& k) { GameObject::destroy(k.b); },
         {"a", "c"}},
        {"a destroyed object's camera leaves at once",
         [](Cameras& k) { GameObject::destroy(k.a->gameObject()); },
         {"b", "c"}},
        {"destroyed at once",
         [](Cameras& k) { GameObject::destroyImmediate(k.c->gameObject()); },
         {"a", "b"}},
        {"a camera added to a child object joins by depth",
         [](Cameras& k) {
             // The child's camera starts with its own default depth and is then set to 2, which
             // puts it between a at 1 and the pair at 3.
             k.a->setDepth(1), k.b->setDepth(3), k.c->setDepth(3);
             GameObject* child = GameObject::create("d", k.c->transform());
             child->addComponent<Camera>()->setDepth(2);
         },
         {"a", "d", "b", "c"}},
        {"a depth that is not a number goes last",
         [](Cameras& k) { k.a->setDepth(std::numeric_limits<float>::quiet_NaN()), k.b->setDepth(1e30f); },
         {"c", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cameras k;
        c.act(k);
        EXPECT_EQ(Cameras::names(Camera::allCameras()), c.expected);
        // Runs a frame so that deferred destruction completes; the order must be the same
        // afterwards.
        k.engine.step();
        EXPECT_EQ(Cameras::names(Camera::allCameras()), c.expected) << "after the frame";
    }
}

TEST(CameraOrder, MainIsTheFirstTaggedCameraInDrawingOrder) {
    Cameras k;
    EXPECT_EQ(Camera::main(), nullptr) << "no camera is tagged";
    k.b->gameObject()->setTag("MainCamera");
    k.c->gameObject()->setTag("MainCamera");
    EXPECT_EQ(Camera::main(), k.b);
    // Both cameras are tagged, so the lower depth now puts c ahead of b.
    k.c->setDepth(-1);
    EXPECT_EQ(Camera::main(), k.c);
    k.c->setEnabled(false);
    EXPECT_EQ(Camera::main(), k.b);
    GameObject::destroy(k.b->gameObject());
    EXPECT_EQ(Camera::main(), nullptr) << "a destroyed main camera is gone at once";
    k.engine.step();
    k.c->setEnabled(true);
    EXPECT_EQ(Camera::main(), k.c);
}

TEST(CameraOrder, EachEngineKeepsItsOwnCameras) {
    Cameras first;
    {
        // While this engine lives, the static calls answer for it; when the block ends they answer
        // for the first one again.
        Engine second(EngineOptions::manual());
        Camera* other = Cameras::make("other");
        EXPECT_EQ(Cameras::names(Camera::allCameras()), (Names{"other"}));
        EXPECT_EQ(second.cameras().size(), 1u);
        EXPECT_EQ(other->engine().cameras().ordered().front(), other);
    }
    EXPECT_EQ(Cameras::names(Camera::allCameras()), (Names{"a", "b", "c"}));
    first.engine.shutdown();
    EXPECT_EQ(first.engine.cameras().size(), 0u) << "shutdown takes every camera out";
}

}  // namespace
}  // namespace engine
