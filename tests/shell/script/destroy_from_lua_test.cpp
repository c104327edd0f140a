// A script behaviour that destroys itself, or its object, at once from its "Update": the script
// goes on after the call, sees the destroyed thing as absent, and the engine, which is still
// inside its frame loop, touches no freed memory (the sanitizer build checks that).
#include "shell/script/LuaBehaviour.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

// Destroys a script behaviour or its whole object from within the behaviour's own handlers, once
// for each target. The handlers append notes to the Lua table calls, and the joined notes are
// compared with the expected string, so order matters as well as presence. The first test destroys
// in Update during frames, beside a second behaviour that must go on undisturbed; the second
// destroys in Awake or OnEnable while Create is still running.
struct LuaDestroyCase {
    const char* target;  // "component" or "object"
    const char* calls;   // what the script saw, over three frames
};

class DestroyFromLuaTest : public shelltest::ScriptHostTest,
                           public ::testing::WithParamInterface<LuaDestroyCase> {
protected:
    DestroyFromLuaTest() { createManager(); }
};

TEST_P(DestroyFromLuaTest, UpdateDestroysAtOnceAndTheScriptAndTheFrameGoOn) {
    // The child shows that destroying the object takes its children along. The script keeps the
    // component in self from __init__ and reads it under pcall, because access after the
    // destruction raises an error.
    run(std::string("TARGET = '") + GetParam().target + "'\n" + R"lua(
        calls = {}
        local function note(s) calls[#calls + 1] = s end
        go = Engine.GameObject.New("Actor")
        Engine.GameObject.New("Child").transform.parent = go.transform
        local t = {
            __init__ = function(self, component) self.component = component end,
            Update = function(self)
                note("Update")
                Engine.Object.DestroyImmediate(TARGET == "component" and self.component or go)
                note("after")
                local ok = pcall(function() return self.component.gameObject end)
                note(ok and "component alive" or "component absent")
                if TARGET == "component" then
                    note(go:GetComponent(LuaFramework.LuaBehaviour) == nil and "lookup nil" or "lookup found")
                else
                    note(Engine.GameObject.Find("Actor") == nil and "object absent" or "object found")
                    note(Engine.GameObject.Find("Child") == nil and "child absent" or "child found")
                end
                self.touched = true  -- the table outlives the component that held it
            end,
            LateUpdate = function() note("LateUpdate") end,
            OnDisable = function() note("OnDisable") end,
            __destroy__ = function() note("__destroy__") end,
        }
        LuaFramework.LuaBehaviour.Create(go, t)
        others, otherLates = 0, 0
        LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("Other"), {
            Update = function() others = others + 1 end,
            LateUpdate = function() otherLates = otherLates + 1 end,
        })
    )lua");
    // Three frames but a single Update in the expected notes: nothing of the destroyed behaviour
    // runs again, not even LateUpdate of the same frame.
    frames(3);
    EXPECT_EQ(text("table.concat(calls, ',')"), GetParam().calls);
    EXPECT_EQ(number("others"), 3) << "behaviours after it in the same frame still run";
    EXPECT_EQ(number("otherLates"), 3);
    // Errors raised while a frame runs do not pass through run(), so the console is searched for
    // them.
    for (const auto& e : console->entries()) {
        EXPECT_NE(e.type, engine::LogType::Exception) << e.message;
    }
    EXPECT_EQ(engine::GameObject::find("Actor") == nullptr, std::string(GetParam().target) == "object");
}

// "Awake" and "OnEnable" run inside Create, which scripts may call outside any engine phase.
TEST_P(DestroyFromLuaTest, AwakeOrOnEnableDestroysAtOnceFromInsideCreate) {
    for (const char* phase : {"Awake", "OnEnable"}) {
        SCOPED_TRACE(phase);
        // With PHASE set to OnEnable the noting OnEnable is replaced; with Awake it stays, and
        // would add a note if it were still called. Create returns nil, as its component is gone
        // by then.
        run(std::string("TARGET, PHASE = '") + GetParam().target + "', '" + phase + "'\n" + R"lua(
            calls = {}
            local go = Engine.GameObject.New("Actor")
            local t = {
                __init__ = function(self, component) self.component = component end,
                OnEnable = function() calls[#calls + 1] = "OnEnable" end,
            }
            t[PHASE] = function(self)
                Engine.Object.DestroyImmediate(TARGET == "component" and self.component or go)
                calls[#calls + 1] = pcall(function() return self.component.gameObject end) and "alive" or "absent"
            end
            local made = LuaFramework.LuaBehaviour.Create(go, t)
            calls[#calls + 1] = made == nil and "nil returned" or "returned"
        )lua");
        // A late call in the next frame would show up as a further note.
        frames(1);
        EXPECT_EQ(text("table.concat(calls, ',')"), "absent,nil returned")
            << "no OnEnable after Awake destroyed it";
    }
}

// OnDisable and __destroy__ stand before "after" because DestroyImmediate runs them before it
// returns. The target doubles as the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    ComponentOrObject, DestroyFromLuaTest,
    ::testing::Values(
        LuaDestroyCase{"component", "Update,OnDisable,__destroy__,after,component absent,lookup nil"},
        LuaDestroyCase{"object",
                       "Update,OnDisable,__destroy__,after,component absent,object absent,child absent"}),
    [](const auto& info) { return std::string(info.param.target); });

}  // namespace
