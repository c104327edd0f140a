/*
 * Steps an engine by hand and checks the FPS component's two per-frame jobs: moving an object
 * according to a button state, and sampling the frame rate. Fields are set directly on the
 * component and read back after a known number of frames.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "shell/log/FPS.h"

namespace {

TEST(FPS, EachButtonStateMovesTheObjectItsWayEveryFrame) {
    // States 1 to 4 change x and z by 0.1 a frame, so three frames take x from 1 to 1.3 or 0.7.
    // State 9 changes neither, yet still places the object at the stored coordinates.
    const struct {
        int state;
        float x, z;  // after three frames from (1, 2, 3)
        bool moved;
    } cases[] = {
        {0, 1.0f, 3.0f, false}, {1, 1.3f, 3.3f, true}, {2, 0.7f, 2.7f, true},
        {3, 1.3f, 2.7f, true},  {4, 0.7f, 3.3f, true}, {9, 1.0f, 3.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        engine::Engine engine(engine::EngineOptions::manual());
        engine::GameObject* player = engine::GameObject::create("player");
        // A start away from (1, 2, 3) makes it visible whether the object was placed at all.
        player->transform()->setLocalPosition({5, 5, 5});
        auto* fps = engine::GameObject::create("fps")->addComponent<FPS>();
        fps->_player = player;
        fps->crX = 1;
        fps->crY = 2;
        fps->crZ = 3;
        fps->_btnState = c.state;
        for (int i = 0; i < 3; ++i) engine.step();
        EXPECT_NEAR(fps->crX, c.x, 1e-5f);
        EXPECT_NEAR(fps->crZ, c.z, 1e-5f);
        const engine::Vec3 at = player->transform()->localPosition();
        if (c.moved) {
            EXPECT_NEAR(at.x, c.x, 1e-5f);
            EXPECT_NEAR(at.y, 2.0f, 1e-5f);
            EXPECT_NEAR(at.z, c.z, 1e-5f);
        } else {
            EXPECT_EQ(at.x, 5.0f) << "state 0 leaves the object where it is";
        }
        engine.shutdown();
    }
}

// At 30 frames a second, the 16th frame comes 15/30 = 0.5 s after the first, and 16 / 0.5 gives
// 32. The frame count then starts again from 0.
TEST(FPS, TheRateIsSampledEveryHalfSecond) {
    engine::Engine engine(engine::EngineOptions::manual());
    engine.application().setTargetFrameRate(30);
    auto* fps = engine::GameObject::create("fps")->addComponent<FPS>();
    for (int i = 0; i < 15; ++i) engine.step();
    EXPECT_EQ(fps->fps, 0.0f) << "no sample before half a second";
    engine.step();
    // Sixteen frames in the half second since the first: that one counts too.
    EXPECT_NEAR(fps->fps, 32.0f, 1e-3f);
    EXPECT_EQ(fps->_frameUpdate, 0);
    engine.shutdown();
}

}  // namespace
