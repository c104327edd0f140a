/*
 * Checks the callbacks a camera runs at set points of a frame: their order, their removal, and
 * what happens when one edits the list or throws. The fixture makes an engine and one camera, and
 * run fires a single event by hand with a 4x4 image, without rendering. Hooks made by note append
 * their text to `calls`, while `logged` gathers the engine's log messages, and the tests compare
 * those two lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/CameraHooks.h"

namespace engine {
namespace {

class CameraHooksTest : public ::testing::Test {
protected:
    CameraHooksTest() : engine(EngineOptions::manual()) {
        camera = GameObject::create("camera")->addComponent<Camera>();
        engine.log().subscribe(
            [this](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
    }
    void run(CameraEvent event) {
        CameraFrame frame{
            *camera, image, nullptr, {0, 0, 4, 4}, Matrix4x4::identity(), Matrix4x4::identity()};
        camera->hooks.run(event, frame, engine.log());
    }
    // The hook keeps its own copy of the text but points back at the fixture, so it must not run
    // after the fixture is gone.
    CameraHooks::Hook note(std::string text) {
        return [this, text](CameraFrame&) { calls.push_back(text); };
    }

    std::vector<std::string> calls, logged;
    // Declared after the two lists so that it is destroyed before them: its log subscriber writes
    // to `logged`, which must still exist if a message comes during teardown.
    Engine engine;
    Camera* camera = nullptr;
    std::shared_ptr<RenderTexture> image = std::make_shared<RenderTexture>(4, 4);
};

TEST_F(CameraHooksTest, HooksRunPerEventInTheOrderTheyWereAdded) {
    CameraHooks& hooks = camera->hooks;
    hooks.add(CameraEvent::AfterOpaque, note("opaque 1"));
    CameraHooks::Id second = hooks.add(CameraEvent::AfterOpaque, note("opaque 2"));
    hooks.add(CameraEvent::BeforeRendering, note("before"));
    hooks.add(CameraEvent::AfterOpaque, note("opaque 3"));
    EXPECT_EQ(hooks.add(CameraEvent::AfterOpaque, nullptr), 0u) << "an empty hook is not added";
    EXPECT_EQ(hooks.count(CameraEvent::AfterOpaque), 3u);
    run(CameraEvent::BeforeRendering);
    run(CameraEvent::AfterOpaque);
    run(CameraEvent::AfterRendering);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "opaque 1", "opaque 2", "opaque 3"}));

    calls.clear();
    hooks.remove(second);
    hooks.remove(second);  // twice is harmless
    run(CameraEvent::AfterOpaque);
    EXPECT_EQ(calls, (std::vector<std::string>{"opaque 1", "opaque 3"}));
    hooks.clear();
    EXPECT_TRUE(hooks.empty());
}

TEST_F(CameraHooksTest, HooksChangingTheListAndThrowingLeaveTheOthersRunning) {
    CameraHooks& hooks = camera->hooks;
    CameraHooks::Id self = 0;
    // The id is known only once add returns, so the hook captures `self` by reference and reads it
    // when it runs.
    self = hooks.add(CameraEvent::AfterTransparent, [&](CameraFrame& f) {
        calls.push_back("once");
        f.camera.hooks.remove(self);
        f.camera.hooks.add(CameraEvent::AfterTransparent, note("added"));
    });
    hooks.add(CameraEvent::AfterTransparent, [](CameraFrame&) { throw std::runtime_error("hook failed"); });
    hooks.add(CameraEvent::AfterTransparent,
              [&](CameraFrame& f) { calls.push_back("sees " + std::to_string(f.color->width())); });
    run(CameraEvent::AfterTransparent);
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "sees 4"})) << "an added hook waits for the next run";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("hook failed"), std::string::npos);
    calls.clear();
    // The hook that removed itself is gone, and the one it added runs last because it joined at
    // the end.
    run(CameraEvent::AfterTransparent);
    EXPECT_EQ(calls, (std::vector<std::string>{"sees 4", "added"}));
}

}  // namespace
}  // namespace engine
