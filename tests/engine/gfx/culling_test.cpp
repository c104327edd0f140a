/*
 * Checks which renderers a camera sees and when their objects are told that they became visible or
 * invisible. frame() runs the culling of one frame without drawing: beginFrame, a cull for each
 * enabled camera, then endFrame. Every object made by box() carries a Watcher that writes its
 * calls to the shared `calls` list, so what frame() returns is what changed in that frame, in the
 * order the calls came.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SceneCulling.h"

namespace engine {
namespace {

// A renderer filling the unit cube around its object.
class BoxRenderer : public Renderer {
public:
    Bounds localBounds() const override { return {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}; }
    // Read through a field so that a test can make the renderer report nothing to draw.
    int submeshCount() const override { return parts; }
    int parts = 1;
};

// Writes "name:visible" / "name:invisible" for the calls its object receives.
class Watcher : public Behaviour {
public:
    // The list is not owned and has to outlive the watcher.
    explicit Watcher(std::vector<std::string>* log) : log_(log) {}
    std::function<void()> onVisible;

protected:
    void onBecameVisible() override {
        log_->push_back(gameObject()->name() + ":visible");
        // Runs after the entry is written, so a test can change the scene from inside the call and
        // still find this call in the list.
        if (onVisible) onVisible();
    }
    void onBecameInvisible() override { log_->push_back(gameObject()->name() + ":invisible"); }

private:
    std::vector<std::string>* log_;
};

class CullingTest : public ::testing::Test {
protected:
    CullingTest() : engine(EngineOptions::manual()) {
        GameObject* o = GameObject::create("camera");
        camera = o->addComponent<Camera>();  // at the origin, looking along +Z
    }

    BoxRenderer* box(const std::string& name, Vec3 position, int layer = 0) {
        GameObject* o = GameObject::create(name);
        o->transform()->setPosition(position);
        o->setLayer(layer);
        o->addComponent<Watcher>(&calls);
        return o->addComponent<BoxRenderer>();
    }

    // One rendered frame's worth of culling: every enabled camera, then the bookkeeping.
    std::vector<std::string> frame() {
        // Cleared first, so calls made between two frames are not in the result; a test that wants
        // those reads `calls` itself.
        calls.clear();
        culling.beginFrame(engine.world());
        // cull refills `seen` instead of adding to it, so after the loop it holds the result of
        // the last camera.
        for (Camera* c : Camera::allCameras()) culling.cull(*c, seen);
        culling.endFrame(engine.world());
        return calls;
    }

    // Declared before the engine so that it is destroyed after it: the watchers point at this list
    // and may still be called while the engine shuts down.
    std::vector<std::string> calls;
    Engine engine;
    Camera* camera = nullptr;
    SceneCulling culling;
    std::vector<const VisibleRenderer*> seen;
};

using Calls = std::vector<std::string>;

TEST_F(CullingTest, CallsFireWhenAnObjectLeavesAndEntersTheView) {
    BoxRenderer* a = box("a", {0, 0, 10});
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(frame(), Calls{"a:visible"});
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(frame(), Calls{}) << "still seen: no second call";

    a->transform()->setPosition({0, 0, -10});  // behind the camera
    EXPECT_EQ(frame(), Calls{"a:invisible"});
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(frame(), Calls{});

    // From one place out of view to another: visibility has not changed, so no call is made.
    a->transform()->setPosition({40, 0, 10});  // beside the view
    EXPECT_EQ(frame(), Calls{});
    a->transform()->setPosition({0, 0, 20});
    EXPECT_EQ(frame(), Calls{"a:visible"});
}

TEST_F(CullingTest, LayersOutsideTheMaskAreNotSeen) {
    BoxRenderer* hidden = box("hidden", {0, 0, 10}, 8);
    BoxRenderer* shown = box("shown", {0, 1, 10}, 3);
    // The mask has one bit per layer. This one clears bit 8 only, so layer 3 stays in view.
    camera->cullingMask = ~(1 << 8);
    EXPECT_EQ(frame(), Calls{"shown:visible"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->renderer, shown);
    EXPECT_FALSE(hidden->isVisible());
    // Only layer 8 is left, so both objects change state in the same frame and each gets one call.
    camera->cullingMask = 1 << 8;
    EXPECT_EQ(frame(), (Calls{"hidden:visible", "shown:invisible"}));
    camera->cullingMask = 0;
    EXPECT_EQ(frame(), (Calls{"hidden:invisible"}));
    EXPECT_TRUE(seen.empty());
}

TEST_F(CullingTest, SeenByAnyCameraCountsAsVisible) {
    GameObject* back = GameObject::create("back camera");
    // Half a turn around Y makes this camera look along -Z, away from what the first one sees.
    back->transform()->setRotation(Quat::angleAxis(180, {0, 1, 0}));
    Camera* second = back->addComponent<Camera>();
    box("a", {0, 0, -10});  // only the second camera sees it
    EXPECT_EQ(frame(), Calls{"a:visible"});
    // The first camera still runs but does not see the box, so losing the only camera that did
    // makes it invisible.
    second->setEnabled(false);
    EXPECT_EQ(frame(), Calls{"a:invisible"});
    camera->transform()->setRotation(Quat::angleAxis(180, {0, 1, 0}));
    EXPECT_EQ(frame(), Calls{"a:visible"});
}

TEST_F(CullingTest, ADisabledRendererBecomesInvisibleAndADestroyedOneIsForgotten) {
    BoxRenderer* a = box("a", {0, 0, 10});
    BoxRenderer* b = box("b", {1, 0, 10});
    EXPECT_EQ(frame(), (Calls{"a:visible", "b:visible"}));
    // No frame runs before the check, so the call has to come from setEnabled itself.
    calls.clear();
    a->setEnabled(false);
    EXPECT_EQ(calls, Calls{"a:invisible"}) << "told at once";
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(engine.renderers().size(), 1u);
    EXPECT_EQ(frame(), Calls{});
    // Disabling tells the object at once, but enabling waits: the visible call arrives during the
    // next culled frame.
    a->setEnabled(true);
    EXPECT_EQ(frame(), Calls{"a:visible"});

    // The destroyed renderer was visible until now; culling must neither touch it nor report it in
    // the next frame.
    GameObject::destroyImmediate(b->gameObject());
    EXPECT_EQ(frame(), Calls{});
    EXPECT_EQ(engine.renderers().size(), 1u);
    a->gameObject()->setActive(false);
    EXPECT_EQ(engine.renderers().size(), 0u);
}

TEST_F(CullingTest, ACallThatDestroysAnotherRendererIsSafe) {
    BoxRenderer* a = box("a", {0, 0, 10});
    BoxRenderer* b = box("b", {1, 0, 10});
    GameObject* bObject = b->gameObject();
    // The object is destroyed in the middle of the calls, while b is also newly in view and
    // waiting for its own; b must then be skipped, not reached through a dangling pointer.
    a->getComponent<Watcher>()->onVisible = [bObject] { GameObject::destroyImmediate(bObject); };
    EXPECT_EQ(frame(), Calls{"a:visible"}) << "b went before its own call";
    EXPECT_EQ(frame(), Calls{});
    EXPECT_EQ(engine.renderers().size(), 1u);
}

TEST_F(CullingTest, ARendererWithNothingToDrawIsNeverSeen) {
    BoxRenderer* a = box("a", {0, 0, 10});
    // No submeshes counts as not seen even in the middle of the view, and changing the count later
    // gives the usual visible and invisible calls.
    a->parts = 0;
    EXPECT_EQ(frame(), Calls{});
    a->parts = 2;
    EXPECT_EQ(frame(), Calls{"a:visible"});
    a->parts = 0;
    EXPECT_EQ(frame(), Calls{"a:invisible"});
}

TEST_F(CullingTest, ChildBoundsFollowTheParentsTransform) {
    GameObject* parent = GameObject::create("parent");
    parent->transform()->setPosition({100, 0, 0});  // out of view
    BoxRenderer* child = box("child", {0, 0, 0});
    child->transform()->setParent(parent->transform(), false);
    child->transform()->setLocalPosition({0, 0, 0});
    EXPECT_EQ(frame(), Calls{});
    parent->transform()->setPosition({0, 0, 10});
    parent->transform()->setLocalScale({4, 4, 4});
    EXPECT_EQ(frame(), Calls{"child:visible"});
    // The half size 0.5 times the parent's scale 4 is 2.
    EXPECT_EQ(child->bounds().extents, (Vec3{2, 2, 2}));
}

}  // namespace
}  // namespace engine
