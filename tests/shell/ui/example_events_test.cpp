// The example game's pointer module on a canvas like the game's, driven through the engine's input.
#include <string>

#include "engine/ui/ScrollRect.h"
#include "tests/shell/ui/TriggerScene.h"

namespace {

using engine::Vec2;

class ExampleEventsTest : public shelltest::TriggerSceneTest {
protected:
    ExampleEventsTest() {
        canvas->setName("GameCanvas");
        const std::string game = std::string(SHELL_SOURCE_DIR) + "/examples/game/gamelua/";
        run("dofile('" + game + "GameScene.lua') dofile('" + game + "GameEvents.lua') GameEvents.build()");
        frames(1);
    }
    Vec2 anchored(const std::string& name) {
        engine::Engine::Scope scope(engine());
        return engine::GameObject::find(name)->rectTransform()->anchoredPosition();
    }
    void drag(Vec2 from, Vec2 to) {
        input().setPointer(from);
        frames(1);
        input().pressMouse(0);
        frames(1);
        for (int i = 1; i <= 5; ++i) {
            input().setPointer(from + (to - from) * (static_cast<float>(i) / 5.0f));
            frames(1);
        }
        input().releaseMouse(0);
        frames(1);
    }
};

// The item at canvas (-500, -200) is at screen (460, 740); the scroll panel's viewport spans
// screen x 1328..1632, y 388..772, its first line at y 403.
TEST_F(ExampleEventsTest, TheItemFollowsADragAndTheLinesScroll) {
    drag({460, 740}, {560, 640});
    // The first step is past the drag threshold and moves the item too: it follows all the way.
    EXPECT_NEAR(anchored("DragItem").x, -400, 1e-3f);
    EXPECT_NEAR(anchored("DragItem").y, -100, 1e-3f);
    EXPECT_EQ(count("Game: dragging DragItem"), 1);
    EXPECT_EQ(count("Game: DragItem dropped at -400, -100"), 1);

    input().setPointer({1340, 403});
    frames(1);
    input().pressMouse(0);
    frames(1);
    input().releaseMouse(0);
    frames(1);
    EXPECT_EQ(count("Game: line 1 clicked"), 1);

    drag({1400, 700}, {1400, 450});
    frames(60);
    EXPECT_GT(anchored("Content").y, 225);
    EXPECT_EQ(countPrefix("Game: line"), 1) << "a drag over the lines clicks none";
}

}  // namespace
