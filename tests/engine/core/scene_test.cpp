/*
 * Checks how scene loading replaces objects: a load request waits for the next frame, which tears
 * down the old scene, builds the new one and then runs its usual phases. The fixture registers two
 * scenes whose builders add recorders to the shared call list.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

using Calls = std::vector<std::string>;

class SceneTest : public CoreTest {
protected:
    SceneTest() {
        engine.scenes().registerScene("One", [this](Engine&) {
            GameObject::create("one")->addComponent<Recorder>(&calls);
            GameObject* keeper = GameObject::create("keeper");
            keeper->addComponent<Recorder>(&calls);
            // The child has no mark of its own and no recorder; it survives a load only through
            // its parent.
            GameObject::create("keeperChild", keeper->transform());
            GameObject::dontDestroyOnLoad(keeper);
        });
        engine.scenes().registerScene(
            "Two", [this](Engine&) { GameObject::create("two")->addComponent<Recorder>(&calls); });
    }
};

TEST_F(SceneTest, LoadTakesEffectAtTheStartOfTheNextFrame) {
    EXPECT_TRUE(engine.scenes().loadScene("One"));
    EXPECT_EQ(GameObject::find("one"), nullptr);
    frames(1);
    ASSERT_NE(GameObject::find("one"), nullptr);
    EXPECT_EQ(engine.scenes().activeSceneName(), "One");
    // The loading frame counts toward the new scene's age, so one 0.02 s frame already reads 0.02.
    EXPECT_NEAR(engine.time().timeSinceLevelLoad(), 0.02, 1e-6);
}

TEST_F(SceneTest, OldSceneIsDestroyedWithItsCallsExceptKeptObjects) {
    engine.scenes().loadScene("One");
    frames(2);
    Ref<GameObject> keeper(GameObject::find("keeper"));
    calls.clear();

    engine.scenes().loadScene("Two");
    frames(1);
    // The physics step comes before "two" has started, so only the keeper gets it. The keeper has
    // no disable or enable call, and being older it runs first in each phase.
    EXPECT_EQ(calls, (Calls{"one:onDisable", "one:onDestroy", "two:awake", "two:onEnable",
                            "keeper:fixedUpdate", "two:start", "keeper:update", "two:update",
                            "keeper:lateUpdate", "two:lateUpdate", "keeper:onGUI", "two:onGUI"}));
    EXPECT_TRUE(keeper);
    EXPECT_NE(GameObject::find("keeperChild"), nullptr) << "children of a kept object are kept";
    EXPECT_EQ(GameObject::find("one"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorNotACrash) {
    std::vector<std::string> errors;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    EXPECT_FALSE(engine.scenes().loadScene("Nope"));
    // The extra frame shows that the refused load left nothing pending that would log a second
    // error.
    frames(1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Nope"), std::string::npos);
}

// With equal names, the object created first is found until it is deactivated.
TEST_F(SceneTest, FindSeesOnlyActiveObjects) {
    GameObject* a = GameObject::create("same");
    GameObject* b = GameObject::create("same");
    EXPECT_EQ(GameObject::find("same"), a);
    a->setActive(false);
    EXPECT_EQ(GameObject::find("same"), b);
}

}  // namespace
}  // namespace engine::test
