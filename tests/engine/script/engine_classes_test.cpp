#include "ScriptFixture.h"
#include "engine/core/GameObject.h"
#include "engine/script/bind/EngineBindings.h"

namespace {

class EngineClassesTest : public ScriptFixture {
protected:
    EngineClassesTest() { engine::script::registerEngineClasses(state); }
};

// A component of the shell's kind: added by scripts through its class.
class Mover : public engine::Behaviour {
public:
    const char* typeName() const override { return "Mover"; }
    float speed = 1;
};

}  // namespace

TEST_F(EngineClassesTest, ScriptsUseTheEngineThroughEngineTables) {
    runScript("engine_classes.lua");
    EXPECT_EQ(engine_.application().targetFrameRate(), 30);
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "hello from lua");
}

TEST_F(EngineClassesTest, ScriptsAddAndFindRegisteredComponents) {
    state.beginClass<Mover>("Mover").base<engine::Behaviour>().var<&Mover::speed>("speed").end();
    state.doString(R"lua(
        local go = Engine.GameObject.New("Moving")
        local mover = go:AddComponent(Mover)
        assert(string.find(tostring(mover), "Moving (Mover)", 1, true), tostring(mover))
        mover.speed = 4
        assert(rawequal(go:GetComponent(Mover), mover))
        assert(rawequal(go:GetComponent(Engine.Behaviour), mover), "found through its base")
        assert(#go:GetComponents(Engine.Component) == 2, "transform and mover")
        assert(mover.enabled and rawequal(mover.gameObject, go))
    )lua", "t");
    auto* go = engine::GameObject::find("Moving");
    ASSERT_TRUE(go);
    ASSERT_TRUE(go->getComponent<Mover>());
    EXPECT_EQ(go->getComponent<Mover>()->speed, 4);
}
