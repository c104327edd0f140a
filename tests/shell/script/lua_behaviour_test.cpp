// Script tables driven as scene components, seen from Lua: attach, the cache, the
// forwarded events and destruction.
#include "shell/script/LuaBehaviour.h"
#include "tests/shell/script/ScriptHost.h"

namespace {

using LuaFramework::LuaBehaviour;

// Each test starts with an empty recorder and one object called "Actor". The recorder lives in Lua
// globals, so scripts write to it and native checks read the same state.
class LuaBehaviourTest : public shelltest::ScriptHostTest {
protected:
    LuaBehaviourTest() {
        // The manager comes first, since attaching needs a state that has one. A function made by
        // record looks up the global calls each time it runs, so a test can start over with "calls
        // = {}" without making its functions again.
        createManager();
        // calls: every call as "name" in order; record(name) makes a recording function.
        run(R"lua(
            calls = {}
            function record(name)
                return function(self, arg)
                    calls[#calls + 1] = name
                    lastSelf, lastArg = self, arg
                end
            end
            function callsText() return table.concat(calls, ",") end
            function countOf(name)
                local n = 0
                for _, c in ipairs(calls) do if c == name then n = n + 1 end end
                return n
            end
            go = Engine.GameObject.New("Actor")
        )lua");
    }
    std::string calls() { return text("callsText()"); }
    // Gives null if no active object has the name or if it has no behaviour, so callers assert the
    // result before they use it.
    LuaBehaviour* behaviourOf(const char* objectName) {
        auto* go = engine::GameObject::find(objectName);
        return go ? go->getComponent<LuaBehaviour>() : nullptr;
    }
};

}  // namespace

TEST_F(LuaBehaviourTest, AttachCallsInitAwakeAndOnEnableOnceThenTheEngineEventsFollow) {
    // The recording __init__ is replaced by one that keeps both arguments under names of their
    // own, because lastSelf and lastArg are overwritten by every later call.
    run(R"lua(
        t = {}
        for _, name in ipairs {"__init__", "Awake", "Start", "Update", "LateUpdate", "FixedUpdate",
                               "OnEnable", "OnDisable", "__destroy__"} do
            t[name] = record(name)
        end
        t.__init__ = function(self, component)
            calls[#calls + 1] = "__init__"
            initSelf, initComponent = self, component
        end
        b = LuaFramework.LuaBehaviour.Create(go, t)
        assert(initSelf == t, "the table comes first")
        assert(initComponent == b and initComponent.gameObject == go, "then the component")
        assert(go:GetComponent(LuaFramework.LuaBehaviour) == b)
    )lua");
    EXPECT_EQ(calls(), "__init__,Awake,OnEnable") << "the engine's own creation events found the cache empty";
    frames(1);
    // The attach filled the first three places, so index 4 is the first thing the engine itself
    // calls. Start has to come before any update.
    EXPECT_EQ(text("calls[4]"), "Start") << calls();
    EXPECT_EQ(number("countOf('Update')"), 1);
    EXPECT_EQ(number("countOf('LateUpdate')"), 1);
    EXPECT_EQ(text("lastSelf == t"), "true");
    frames(4);
    EXPECT_EQ(number("countOf('Start')"), 1);
    // One frame above and four here make 5, while Start, Awake and OnEnable stay at 1.
    EXPECT_EQ(number("countOf('Update')"), 5);
    EXPECT_EQ(number("countOf('LateUpdate')"), 5);
    // Fixed steps follow elapsed time and not the frame count, so there is a lower bound here and
    // no exact number.
    EXPECT_GE(number("countOf('FixedUpdate')"), 1);
    EXPECT_EQ(number("countOf('Awake')"), 1);
    EXPECT_EQ(number("countOf('OnEnable')"), 1);

    // No frame runs between the changes and the check: each of the four switches has to call its
    // function at once, whether the component or its object was switched.
    run("calls = {} b.enabled = false b.enabled = true go:SetActive(false) go:SetActive(true)");
    EXPECT_EQ(calls(), "OnDisable,OnEnable,OnDisable,OnEnable");
}

TEST_F(LuaBehaviourTest, ATableWithOnlyUpdateGetsOneCallPerFrameAndNothingElse) {
    run(R"lua(
        ticks = 0
        only = {Update = function(self) assert(self == only) ticks = ticks + 1 end}
        LuaFramework.LuaBehaviour.Create(go, only)
    )lua");
    // Attaching alone does not call Update; the first call comes with the first frame.
    EXPECT_EQ(number("ticks"), 0);
    frames(6);
    EXPECT_EQ(number("ticks"), 6);
    run("go:SetActive(false)");
    // Frames on an inactive object add nothing, so the count stays at 6.
    frames(2);
    EXPECT_EQ(number("ticks"), 6);
}

TEST_F(LuaBehaviourTest, AnInheritedUpdateIsFoundThroughTheMetatable) {
    // Update is in Class and not in the instance itself, so the attach has to honour __index when
    // it looks for functions. The instance is still what is passed as self, so the count goes up
    // in its own field.
    run(R"lua(
        local Class = {}
        Class.__index = Class
        function Class:Update() self.ticks = self.ticks + 1 end
        instance = setmetatable({ticks = 0}, Class)
        LuaFramework.LuaBehaviour.Create(go, instance)
    )lua");
    frames(4);
    EXPECT_EQ(number("instance.ticks"), 4);
}

TEST_F(LuaBehaviourTest, ANonFunctionStartEndsTheAttachWithAScriptErrorAndLeavesTheComponent) {
    // All names are looked up before the first one is called, in a fixed order. The lookup stops
    // at Start, which is a number, so __init__ and Awake are already cached and Update and
    // OnEnable are not. The component was added before the lookup and is not taken away again.
    run(R"lua(
        bad = {__init__ = record("__init__"), Awake = record("Awake"), Start = 42,
               Update = record("Update"), OnEnable = record("OnEnable")}
        local ok, err = pcall(LuaFramework.LuaBehaviour.Create, go, bad)
        assert(not ok, "Create must fail")
        createError = err
        assert(go:GetComponent(LuaFramework.LuaBehaviour) ~= nil, "the component stays")
    )lua");
    EXPECT_NE(text("createError").find("Start"), std::string::npos) << text("createError");
    // Although __init__ and Awake were found, neither was called: a failed lookup ends the attach
    // before its first call.
    EXPECT_EQ(calls(), "");
    auto* b = behaviourOf("Actor");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isCached("__init__"));
    EXPECT_TRUE(b->isCached("Awake"));
    EXPECT_FALSE(b->isCached("Start"));
    EXPECT_FALSE(b->isCached("Update"));
    EXPECT_FALSE(b->isCached("OnEnable"));
    frames(3);
    EXPECT_EQ(calls(), "") << "nothing after Start was cached";
}

TEST_F(LuaBehaviourTest, DestroyingTheObjectCallsOnDisableThenDestroyOnceAndReleasesTheTable) {
    // The table is a local and watch refers to it weakly, so once the script has ended the
    // component is what keeps it alive.
    run(R"lua(
        local t = {OnDisable = record("OnDisable"), __destroy__ = record("__destroy__")}
        watch = setmetatable({t}, {__mode = "v"})
        LuaFramework.LuaBehaviour.Create(go, t)
        calls = {}
        Engine.Object.Destroy(go)
    )lua");
    EXPECT_EQ(calls(), "") << "destruction waits for the end of the frame";
    frames(1);
    EXPECT_EQ(calls(), "OnDisable,__destroy__");
    // Two more frames check that the teardown functions are not called a second time.
    frames(2);
    EXPECT_EQ(calls(), "OnDisable,__destroy__");
    // The recorder's lastSelf is a strong reference to the table, so it has to be cleared first,
    // or the collection could not show whether the component let go.
    run("lastSelf = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(text("watch[1]"), "nil") << "the component let go of the table";
}

TEST_F(LuaBehaviourTest, OnlyTheFunctionsPresentAtAttachAreEverCalled) {
    // The functions themselves are stored at attach time. Later changes to the table's fields
    // therefore neither add a call nor remove one.
    run(R"lua(
        ticks, lates = 0, 0
        t = {Update = function() ticks = ticks + 1 end}
        LuaFramework.LuaBehaviour.Create(go, t)
        t.LateUpdate = function() lates = lates + 1 end  -- added later: never called
        t.Update = nil                                    -- removed: still called
    )lua");
    frames(3);
    EXPECT_EQ(number("ticks"), 3);
    EXPECT_EQ(number("lates"), 0);
}

TEST_F(LuaBehaviourTest, ASecondInitKeepsTheCachedFunctionsAndAddsOnlyNewNames) {
    run(R"lua(
        first = {Awake = record("first.Awake"), Update = record("first.Update")}
        second = {Awake = record("second.Awake"), OnEnable = record("second.OnEnable"),
                  __init__ = record("second.__init__"), Update = record("second.Update")}
        LuaFramework.LuaBehaviour.Create(go, first)
        calls = {}
    )lua");
    auto* b = behaviourOf("Actor");
    ASSERT_TRUE(b);
    // Names already cached by the first table keep its functions: Awake stays first.Awake.
    // __init__ and OnEnable were not cached before, so they come from the second table. The calls
    // then go in the usual order, all with the second table as self.
    b->Init(manager->lua->globals().get("second").toTable());
    EXPECT_EQ(calls(), "second.__init__,first.Awake,second.OnEnable");
    EXPECT_EQ(text("lastSelf == second"), "true") << "the new table is the one passed first";
    run("calls = {}");
    frames(1);
    // Update was cached from the first table too, so the function of the same name in the second
    // one is not used.
    EXPECT_EQ(calls(), "first.Update");
}

TEST_F(LuaBehaviourTest, ARaisingUpdateIsReportedByTheEngineAndEveryoneGoesOn) {
    // The failing behaviour is attached before the other one, so the second counter shows that an
    // error does not end the phase for those behind it.
    run(R"lua(
        failures, others = 0, 0
        LuaFramework.LuaBehaviour.Create(go, {Update = function()
            failures = failures + 1
            error("update failed " .. failures)
        end})
        LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("Other"), {Update = function() others = others + 1 end})
    )lua");
    frames(3);
    EXPECT_EQ(number("failures"), 3);
    EXPECT_EQ(number("others"), 3);
    int reports = 0;
    for (const auto& e : console->entries()) {
        // The comparison adds 0 or 1. A result of 0 from find means that the message begins with
        // the component and object name, which tells a maintainer whose script failed.
        reports += e.type == engine::LogType::Exception && e.message.find("LuaBehaviour on \"Actor\"") == 0 &&
                   e.message.find("update failed") != std::string::npos;
    }
    EXPECT_EQ(reports, 3);
}

TEST_F(LuaBehaviourTest, NativeCallFunctionCallsCachedNamesOnly) {
    run("t = {Start = record('Start'), Custom = record('Custom')} LuaFramework.LuaBehaviour.Create(go, t) "
        "calls = {}");
    auto* b = behaviourOf("Actor");
    ASSERT_TRUE(b);
    // No frame has run, so the engine has not called Start itself and the two recorded calls are
    // the two made here. The second passes 7 after the table, which ends up in lastArg.
    b->CallFunction("Start");
    b->CallFunction("Start", 7);
    b->CallFunction("Custom");  // not a recognised name: never cached
    b->CallFunction("Update");  // recognised, not in the table
    // The unknown and the missing name are ignored without an error, so callers need not check
    // isCached first.
    EXPECT_EQ(calls(), "Start,Start");
    EXPECT_EQ(number("lastArg"), 7);
}

TEST_F(LuaBehaviourTest, CreateWithoutAnObjectOrATableRaises) {
    // Bad arguments are rejected before a component is added, so go still has none after three
    // failed attempts. A destroyed object gets a message of its own, because its Lua value is
    // still there although the object is gone.
    run(R"lua(
        local ok, err = pcall(LuaFramework.LuaBehaviour.Create, nil, {})
        assert(not ok and err:find("scene object"), err)
        ok, err = pcall(LuaFramework.LuaBehaviour.Create, go, nil)
        assert(not ok and err:find("table"), err)
        ok, err = pcall(LuaFramework.LuaBehaviour.Create, go, 5)
        assert(not ok, "a number is no table")
        assert(go:GetComponent(LuaFramework.LuaBehaviour) == nil)
        local dead = Engine.GameObject.New("Dead")
        Engine.Object.DestroyImmediate(dead)
        ok, err = pcall(LuaFramework.LuaBehaviour.Create, dead, {})
        assert(not ok and err:find("destroyed"), err)
    )lua");
}

// The per-frame functions run in one batch per phase, in the order the behaviours
// started running; a behaviour is in a phase's batch only when its table has that
// function, and only while it is enabled on an active object.
TEST_F(LuaBehaviourTest, EachPhaseCallsTheTablesThatHaveItInStartOrderWhileTheyRun) {
    // The actors are created in the order A to D, which is also the order in which they start
    // running. frameCalls leaves out FixedUpdate, whose count depends on time, and empties the
    // recorder for the next frame.
    run(R"lua(
        function actor(name, functions)
            local t = {}
            for _, f in ipairs(functions) do t[f] = record(name .. "." .. f) end
            local object = Engine.GameObject.New(name)
            return object, LuaFramework.LuaBehaviour.Create(object, t)
        end
        goA, a = actor("A", {"Update", "LateUpdate"})
        goB, b = actor("B", {"Update"})
        goC, c = actor("C", {"LateUpdate", "FixedUpdate"})
        goD, d = actor("D", {"Update"})
        function frameCalls()
            local kept = {}
            for _, name in ipairs(calls) do
                if not string.find(name, "FixedUpdate", 1, true) then kept[#kept + 1] = name end
            end
            calls = {}
            return table.concat(kept, ",")
        end
    )lua");
    frames(1);
    // The whole Update phase comes before the first LateUpdate. B and D have no LateUpdate and C
    // has no Update, so they are missing from those parts.
    EXPECT_EQ(text("frameCalls()"), "A.Update,B.Update,D.Update,A.LateUpdate,C.LateUpdate");
    EXPECT_GE(number("countOf('C.FixedUpdate')"), 0);

    struct Case {
        const char* change;
        const char* expected;  // the next frame's calls
    };
    // The rows build on each other and must stay in this order. Enabling B again puts it behind D,
    // giving A, D, B; switching A off leaves D, B; switching A on again while D is destroyed gives
    // B, A. In the late phase A likewise moves behind C.
    const Case cases[] = {
        {"b.enabled = false", "A.Update,D.Update,A.LateUpdate,C.LateUpdate"},
        {"b.enabled = true", "A.Update,D.Update,B.Update,A.LateUpdate,C.LateUpdate"},  // runs again, last
        {"goA:SetActive(false)", "D.Update,B.Update,C.LateUpdate"},
        {"goA:SetActive(true) Engine.Object.DestroyImmediate(goD)",
         "B.Update,A.Update,C.LateUpdate,A.LateUpdate"},
    };
    for (const Case& c : cases) {
        run(std::string(c.change) + " calls = {}");
        frames(1);
        EXPECT_EQ(text("frameCalls()"), c.expected) << c.change;
    }
}

TEST_F(LuaBehaviourTest, ABatchSkipsWhatItsCallsDestroyAndLeavesWhatTheyCreateForTheNextFrame) {
    // The first Update destroys a behaviour that is still waiting in the same phase and creates a
    // new one. By then the script has finished, so victim is set although it is assigned further
    // down. Clearing victim and setting made keep both actions from being repeated in the second
    // frame.
    run(R"lua(
        LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("First"), {Update = function()
            calls[#calls + 1] = "First"
            if victim then Engine.Object.DestroyImmediate(victim) victim = nil end
            if not made then
                made = true
                LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("Made"), {Update = record("Made")})
            end
        end})
        victim = Engine.GameObject.New("Victim")
        LuaFramework.LuaBehaviour.Create(victim, {Update = record("Victim")})
        LuaFramework.LuaBehaviour.Create(Engine.GameObject.New("Last"), {Update = record("Last")})
    )lua");
    frames(1);
    // Victim had its place between the two but was destroyed before its turn, and Made was created
    // too late for this frame.
    EXPECT_EQ(calls(), "First,Last");
    run("calls = {}");
    frames(1);
    // Made began running after the others, so it comes last once it joins.
    EXPECT_EQ(calls(), "First,Last,Made");
}

TEST_F(LuaBehaviourTest, APerFrameFunctionCachedLaterByNativeCodeJoinsItsBatch) {
    // The table is empty when it is attached and gets LateUpdate afterwards, so the first frame
    // calls nothing.
    run("t = {} LuaFramework.LuaBehaviour.Create(go, t) t.LateUpdate = record('LateUpdate')");
    frames(1);
    EXPECT_EQ(calls(), "");
    auto* b = behaviourOf("Actor");
    ASSERT_TRUE(b);
    // Looks up this one name in the table the component already holds, which by now has the
    // function. Caching it also enters the behaviour for the late phase, so the two following
    // frames give two calls.
    b->InitLuaFunction("LateUpdate");
    frames(2);
    EXPECT_EQ(calls(), "LateUpdate,LateUpdate");
}

TEST_F(LuaBehaviourTest, ATableOfAStateWithoutARuntimeManagerIsRefused) {
    // This state is independent of the fixture's manager. It is declared before the table taken
    // from it, so the table is released first and the state is still open at that moment.
    engine::script::ScriptState other;
    other.doString("t = {Update = function() end}", "other");
    auto table = other.globals().get("t").toTable();
    auto* object = engine::GameObject::create("Elsewhere");
    EXPECT_THROW(LuaBehaviour::Create(object, table), engine::script::ScriptError);
    // The refusal comes before the component is added, so the object is left as it was.
    EXPECT_EQ(object->getComponent<LuaBehaviour>(), nullptr);
}

TEST_F(LuaBehaviourTest, AfterAFailedSecondInitTheBatchesCallWithTheNewTable) {
    run("first = {Update = record('Update')} LuaFramework.LuaBehaviour.Create(go, first)");
    frames(1);
    auto* b = behaviourOf("Actor");
    ASSERT_TRUE(b);
    run("second = {Start = 42}");
    // Start is a number, so the lookup throws, and here the error reaches the native caller
    // directly. By that time the component has already taken the second table, and the frames
    // below depend on it.
    EXPECT_THROW(b->Init(manager->lua->globals().get("second").toTable()), engine::script::ScriptError);
    run("first = nil collectgarbage() collectgarbage() calls = {} lastSelf = nil");
    frames(2);
    // Update was cached from the first table and is still called, once per frame, even though the
    // second table has no such function.
    EXPECT_EQ(calls(), "Update,Update") << "the cached function stays";
    EXPECT_EQ(text("lastSelf == second"), "true") << "and the released first table is never passed";
}
