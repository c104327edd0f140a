// The components that the client's scene data may name, built from real templates.
#include <gtest/gtest.h>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "shell/boot/SceneComponents.h"
#include "shell/script/ActionEvetDispatcher.h"
#include "shell/script/HostLuaDelegate.h"
#include "tests/shell/boot/BootFixture.h"

namespace shelltest {
namespace {

using engine::GameObject;
using GameLib::hostLua::HostLuaDelegate;

// The action channel belongs to the HostLuaDelegate singleton, not to this fixture, so it is reset
// on both sides of a test. The order in the constructor matters: the singleton is renewed first,
// and the callback is then set on the new instance.
class SceneComponentsTest : public BootTest {
protected:
    SceneComponentsTest() {
        HostLuaDelegate::initstance.reset();
        LuaFramework::registerSceneComponents(registry);
        HostLuaDelegate::instance().setLuaToCSActionEventCallBack(
            [this](const std::string& text) { actions.push_back(text); });
    }
    ~SceneComponentsTest() override {
        // The engine goes down first, so its objects are finished with before the delegate is
        // dropped. Both steps belong in the destructor body, because the callback captures this
        // fixture and writes to `actions`, which is destroyed right after it.
        engine().shutdown();
        HostLuaDelegate::initstance.reset();
    }
    // Parsing and building happen in one expression, so a TemplateError from either step reaches
    // the caller's try block. The second argument stays "Animated" whatever name the JSON gives
    // its root.
    GameObject* build(const std::string& json) {
        return engine::instantiate(engine::ObjectTemplate::parse(json, "Animated"), registry);
    }

    engine::ComponentFactoryRegistry registry;
    std::vector<std::string> actions;
};

TEST_F(SceneComponentsTest, ATemplateAttachesTheActionDispatcherAndItsMessagesReachTheActionChannel) {
    GameObject* root = build(R"({"name": "Animated", "components": [{"type": "ActionEvetDispatcher"}],
                                 "children": [{"name": "Quiet", "rect": {},
                                               "components": [{"type": "Image"}]}]})");
    ASSERT_NE(root->getComponent<ActionEvetDispatcher>(), nullptr);
    // The result counts the receivers: the dispatcher takes "ActionEvent" and answers 1, while
    // "OtherEvent" finds no receiver, gives 0 and must not show up in `actions`.
    EXPECT_EQ(root->sendMessage("ActionEvent", "swing:3"), 1);
    EXPECT_EQ(root->sendMessage("OtherEvent", "ignored"), 0);
    GameObject* quiet = root->transform()->find("Quiet")->gameObject();
    EXPECT_NE(quiet->getComponent<engine::ui::Image>(), nullptr) << "the UI components are there too";
    // Quiet has no dispatcher of its own. The 0 shows that a message to a child is not handed up
    // to the parent's dispatcher, and the list checked next must hold "swing:3" alone.
    EXPECT_EQ(quiet->sendMessage("ActionEvent", "lost"), 0);
    EXPECT_EQ(actions, (std::vector<std::string>{"swing:3"}));
}

TEST_F(SceneComponentsTest, TheDispatchersFieldsAreCheckedByName) {
    GameObject* off =
        build(R"({"name": "Off", "components": [{"type": "ActionEvetDispatcher", "enabled": false}]})");
    EXPECT_FALSE(off->getComponent<ActionEvetDispatcher>()->enabled());

    // Each case is a single component with one wrong field, spliced into an otherwise valid
    // template, so the refusal can only come from that field. A number is not taken for a boolean,
    // even 1.
    struct Case {
        const char* component;
        const char* mentions;
    } cases[] = {
        {R"({"type": "ActionEvetDispatcher", "target": "x"})", "unknown field \"target\""},
        {R"({"type": "ActionEvetDispatcher", "enabled": 1})", "field \"enabled\": expected true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        try {
            build(std::string(R"({"name": "Bad", "components": [)") + c.component + "]}");
            ADD_FAILURE() << "accepted";
        } catch (const engine::TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            // The message has to name the component type as well as the field, so that someone
            // editing scene data can find the entry.
            EXPECT_NE(std::string(e.what()).find("ActionEvetDispatcher"), std::string::npos) << e.what();
        }
        // The lookup goes by the root's name, so a root created before its component was refused
        // would be found here.
        EXPECT_EQ(GameObject::find("Bad"), nullptr) << "nothing is left of a refused template";
    }
}

TEST_F(SceneComponentsTest, ATestSceneMovesItsObjectWithTheFrameRateComponent) {
    GameObject* root = build(R"({"name": "Stage", "components": [
                                   {"type": "FPS", "_btnState": 4, "crX": 1, "crY": 0.5, "crZ": -1,
                                    "_player": "Ground/Hero"}],
                                 "children": [{"name": "Ground", "children": [{"name": "Hero"}]}]})");
    for (int i = 0; i < 5; ++i) engine().step();
    // Hero starts without a position of its own and is moved by five frames. Factors 1 and -1 give
    // 0.5 and -0.5, but crY 0.5 also gives 0.5 and not 0.25, so y does not scale with its factor
    // as x and z seem to. The tolerance absorbs the rounding of repeated float additions.
    const engine::Vec3 at = root->transform()->find("Ground/Hero")->localPosition();
    EXPECT_NEAR(at.x, 0.5f, 1e-5f);
    EXPECT_NEAR(at.y, 0.5f, 1e-5f);
    EXPECT_NEAR(at.z, -0.5f, 1e-5f);

    // The wrong types and the unknown field are refused as for the dispatcher. A fraction is
    // refused for `_btnState` too, since 1.5 is a number but not a whole one.
    const struct {
        const char* component;
        const char* mentions;
    } cases[] = {
        {R"({"type": "FPS", "_btnState": 1.5})", "field \"_btnState\": expected a whole number"},
        {R"({"type": "FPS", "crZ": "far"})", "field \"crZ\": expected a number"},
        {R"({"type": "FPS", "_player": 3})", "field \"_player\": expected a string"},
        {R"({"type": "FPS", "speed": 2})", "unknown field \"speed\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        try {
            build(std::string(R"({"name": "Bad", "components": [)") + c.component + "]}");
            ADD_FAILURE() << "accepted";
        } catch (const engine::TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST_F(SceneComponentsTest, AFrameRateComponentWithoutItsObjectSaysSoAndStaysStill) {
    build(R"({"name": "Stage", "components": [{"type": "FPS", "_btnState": 1, "_player": "Nobody"}]})");
    engine().step();
    engine().step();
    int lines = 0;
    // Each comparison adds 0 or 1, so `lines` counts the exact message. Two frames have run, and a
    // total of 1 means the missing object is reported once and not in every frame.
    for (const auto& e : console->entries()) lines += e.message == "FPS: nothing at \"Nobody\" to move";
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace shelltest
