// SceneData: two plain values that scripts set and read back.
#include "shell/scene/SceneData.h"
#include "tests/shell/scene/SceneFixture.h"

namespace {

// Puts a SceneData on an object and keeps it in the Lua global data, then assigns to it by script
// and compares what reads back, on the Lua side and on the native component, which must show the
// same values.
class SceneDataTest : public shelltest::SceneScriptTest {
protected:
    SceneDataTest() {
        run(R"lua(
            tagged = Engine.GameObject.New("tagged")
            data = tagged:AddComponent(Game.Scene.SceneData)
        )lua");
    }
};

TEST_F(SceneDataTest, ValuesRoundTripOrAreRefused) {
    struct Case {
        const char* assignment;
        bool accepted;
        const char* read;  // what reading the field gives afterwards
    };
    // objType takes 0 to 255; a refused value raises an error and leaves the 0 set beforehand. The
    // large objId is 2^53 + 1, and its text shows at most 14 significant digits.
    const Case cases[] = {
        {"data.objType = 0", true, "0"},     {"data.objType = 255", true, "255"},
        {"data.objType = 7.9", true, "7"},  // a fraction goes toward zero
        {"data.objType = 256", false, "0"},  {"data.objType = -1", false, "0"},
        {"data.objType = 'x'", false, "0"},  {"data.objId = 9007199254740993", true, "9.007199254741e+15"},
        {"data.objId = -0.5", true, "-0.5"}, {"data.objId = 1e300", true, "1e+300"},
        {"data.objId = nil", false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        run("data.objType = 0; data.objId = 0");
        bool ok = true;
        try {
            // Called directly because run would count the expected ScriptError as a failure.
            manager->lua->doString(c.assignment, "case");
        } catch (const engine::script::ScriptError&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.accepted);
        std::string field =
            std::string(c.assignment).find("objType") != std::string::npos ? "data.objType" : "data.objId";
        EXPECT_EQ(text(field), c.read);
    }
    auto* native = engine::GameObject::find("tagged")->getComponent<Game::Scene::SceneData>();
    run("data.objType = 200; data.objId = 123456789.25");
    EXPECT_EQ(native->objType, 200);
    EXPECT_EQ(native->objId, 123456789.25);
    native->objId = 42;
    EXPECT_EQ(number("data.objId"), 42);
}

}  // namespace
