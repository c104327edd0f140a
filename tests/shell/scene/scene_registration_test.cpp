// Game.Scene as scripts see it: the two components, their variables, and what components are.
#include "tests/shell/scene/SceneFixture.h"

namespace {

// Checks how the Game.Scene components look to a script: their class names, creation through
// AddComponent only, equal references and readable variables. One Lua chunk walks a table of
// classes and adds each to the same object, then uses the ColliderTrigger found on it to check how
// handlers are set, read back and cleared.
class SceneRegistrationTest : public shelltest::SceneScriptTest {};

TEST_F(SceneRegistrationTest, BothComponentsHaveTheirNamesAndVariables) {
    // A failed assert ends the chunk, and run() reports its message, so only the first failure is
    // seen. The reads go through pcall so that an unknown variable is reported by name, while the
    // bad assignments must make pcall return false.
    run(R"lua(
        local classes = {
            {"SceneData", {"objType", "objId"}},
            {"ColliderTrigger", {"onCollisionEnter", "onCollisionExit", "onCollisionStay", "onTriggerEnter",
                                 "onTriggerExit", "onControllerColliderHit"}},
        }
        local go = Engine.GameObject.New("holder")
        for _, entry in ipairs(classes) do
            local name, variables = entry[1], entry[2]
            local class = Game.Scene[name]
            assert(class, name .. " is in Game.Scene")
            assert(tostring(class) == "class Game.Scene." .. name, tostring(class))
            assert(class.New == nil, name .. " is a component: no New")
            local c = go:AddComponent(class)
            assert(c and c.gameObject == go, name .. " is added to objects")
            assert(go:GetComponent(class) == c, name .. ": two references to one component are equal")
            assert(type(tostring(c)) == "string")
            assert(c.enabled == true, name .. " is a behaviour")
            for _, v in ipairs(variables) do
                local ok = pcall(function() return c[v] end)
                assert(ok, name .. "." .. v .. " reads")
            end
        end
        local t = go:GetComponent(Game.Scene.ColliderTrigger)
        local f = function() end
        t.onTriggerEnter = f
        assert(t.onTriggerEnter == f, "a handler reads back as set")
        t.onTriggerEnter = nil
        assert(t.onTriggerEnter == nil)
        assert(not pcall(function() t.onTriggerEnter = 5 end), "a handler must be a function")
        assert(not pcall(function() t.noSuchField = f end), "no other members")
        assert(t.onCollisionStay == nil, "handlers start unset")
    )lua");
}

}  // namespace
