#include <thread>

#include "ScriptFixture.h"

using engine::script::Bytes;
using engine::script::ScriptError;
using engine::script::ScriptFunction;
using engine::script::ScriptTable;
using engine::script::ScriptValue;

using RefsTest = ScriptFixture;

TEST_F(RefsTest, FunctionsTakeNativeArgumentsAndReturnAllResults) {
    state.doString(R"(
        function echo(...) return ... end
        function describe(b, i, f, s, bytes) return type(b), i * 2, f, s .. "!", #bytes, bytes:byte(2) end
    )",
                   "t");
    auto describe = state.getFunction("describe");
    ASSERT_TRUE(describe);
    const std::uint8_t raw[] = {7, 0, 9};
    auto results = describe->callAll(true, 21, 0.5f, std::string("hi"), Bytes(raw));
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0].toString(), "boolean");
    EXPECT_EQ(results[1].toNumber(), 42);
    EXPECT_EQ(results[2].toNumber(), 0.5);
    EXPECT_EQ(results[3].toString(), "hi!");
    EXPECT_EQ(results[4].toNumber(), 3);  // the zero byte crossed too
    EXPECT_EQ(results[5].toNumber(), 0);

    auto echo = state.getFunction("echo");
    EXPECT_TRUE(echo->callAll().empty());
    auto three = echo->callValues({results[1], ScriptValue(), results[3]});
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(three[1].isNil());
    EXPECT_EQ(three[2].toString(), "hi!");
    EXPECT_EQ(echo->call<std::string>("first", 2), "first");
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}

TEST_F(RefsTest, FailuresComeBackAsScriptErrorsWithTraceback) {
    state.doString(R"(
        function fails(n) if n > 0 then return fails(n - 1) end error("deep failure") end
        function number() return "not a number" end
    )",
                   "chunk");
    auto fails = state.getFunction("fails");
    try {
        fails->call(3);
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "[string \"chunk\"]:2: deep failure");
        EXPECT_NE(e.traceback().find("[string \"chunk\"]:2"), std::string::npos) << e.traceback();
    }
    EXPECT_THROW(state.getFunction("number")->call<double>(), ScriptError);
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}

TEST_F(RefsTest, AFunctionIsSetOnlyWhilePresentAndNotReleased) {
    ScriptFunction empty;
    EXPECT_FALSE(empty.isSet());
    EXPECT_THROW(empty.call(), ScriptError);

    state.doString("calls = 0 function f() calls = calls + 1 end", "t");
    auto f = *state.getFunction("f");
    ScriptFunction copy = f;
    f.release();
    f.release();
    EXPECT_FALSE(f.isSet());
    EXPECT_TRUE(copy.isSet());  // counted: the other holder still has it
    copy.call();
    EXPECT_EQ(state.globals().get("calls").toNumber(), 1);
}

TEST_F(RefsTest, ReleasedSlotsAreReusedRatherThanGrowingTheRegistry) {
    state.doString("function f() end", "t");
    lua_State* L = state.lua();
    auto f = *state.getFunction("f");
    for (int i = 0; i < 1000; ++i) {
        auto g = *state.getFunction("f");
        g.call();
    }
    // A registry that kept every slot would hold about a thousand entries.
    EXPECT_LT(static_cast<int>(lua_objlen(L, LUA_REGISTRYINDEX)), 100);
}

TEST_F(RefsTest, TableReadsFollowIndexChainsAndWritesRunNewindex) {
    state.doString(R"(
        Base = {Update = function() end, kind = "base"}
        Base.__index = Base
        Mid = setmetatable({level = "mid"}, Base)
        Mid.__index = Mid
        obj = setmetatable({own = 1}, Mid)
        writes = {}
        proxy = setmetatable({}, {__newindex = function(t, k, v) writes[#writes + 1] = k .. "=" .. tostring(v) end,
                                  __index = function(t, k) error("no field " .. k) end})
    )",
                   "t");
    auto obj = state.globals().get("obj").toTable();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj.get("own").toNumber(), 1);
    EXPECT_EQ(obj.get("level").toString(), "mid");
    EXPECT_EQ(obj.get("kind").toString(), "base");
    EXPECT_EQ(obj.get("Update").type(), LUA_TFUNCTION);
    EXPECT_TRUE(obj.get("absent").isNil());

    obj.set("own", std::string("changed"));
    EXPECT_EQ(obj.get("own").toString(), "changed");

    auto proxy = state.globals().get("proxy").toTable();
    proxy.set("speed", 3);
    state.doString("assert(writes[1] == 'speed=3')", "t");
    EXPECT_THROW(proxy.get("missing"), ScriptError);
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}

TEST_F(RefsTest, ValuesKeepTheirIdentity) {
    state.doString(R"(
        target = {}
        function same(x) return rawequal(x, target) end
        function give() return target, "text", 12 end
    )",
                   "t");
    auto got = state.getFunction("give")->callAll();
    ASSERT_EQ(got.size(), 3u);
    ScriptValue target = got[0];
    EXPECT_EQ(target.type(), LUA_TTABLE);
    EXPECT_TRUE(state.getFunction("same")->call<bool>(target));
    EXPECT_TRUE(target == state.globals().get("target"));
    EXPECT_FALSE(target == got[1]);
    EXPECT_EQ(got[1].toString(), "text");
    EXPECT_EQ(got[2].toString(), "12");  // numbers read as text, as in Lua
    EXPECT_FALSE(got[1].toNumber());
    EXPECT_TRUE(target.toTable() == state.globals().get("target").toTable());
    EXPECT_FALSE(got[1].toTable());
}

// Workers hold callbacks too (a download's completion): the last copy dropped there
// must not touch the state from that thread. It is handed to the main thread, which
// frees the slot in its frame; TSan runs this test.
TEST_F(RefsTest, ACopyDroppedOnAWorkerThreadIsReleasedOnTheMainThread) {
    state.doString("calls = 0 function f() calls = calls + 1 end", "t");
    lua_State* L = state.lua();
    constexpr int kWorkers = 4, kEach = 50;
    std::vector<std::vector<ScriptFunction>> batches(kWorkers);
    std::vector<int> slots;
    for (auto& batch : batches) {
        for (int i = 0; i < kEach; ++i) {
            batch.push_back(*state.getFunction("f"));  // a slot of its own each
            slots.push_back(batch.back().ref().registryIndex());
        }
    }
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (auto& batch : batches) {
        workers.emplace_back([&running, mine = std::move(batch)]() mutable {
            while (!mine.empty()) mine.pop_back();
            running.fetch_sub(1);
        });
    }
    // The main thread keeps calling meanwhile, which is where pending slots are freed.
    auto f = *state.getFunction("f");
    while (running.load() > 0) {
        f.call();
        engine_.step();
    }
    for (auto& w : workers) w.join();
    engine_.step();
    f.call();  // frees what the last drain handed over
    for (int slot : slots) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot);
        EXPECT_NE(lua_type(L, -1), LUA_TFUNCTION) << "slot " << slot << " still holds the function";
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// Without a queue to hand it to (a state made with no engine), a slot dropped on a
// worker stays until the state closes: a small leak, never a race.
TEST(RefsWithoutEngine, ACopyDroppedOnAWorkerThreadStaysUntilTheStateCloses) {
    engine::script::ScriptState lone(nullptr);
    lone.doString("function f() return 7 end", "t");
    auto f = *lone.getFunction("f");
    int slot = f.ref().registryIndex();
    std::thread([copy = std::move(f)]() mutable { copy.release(); }).join();
    lone.collectGarbage();
    lua_rawgeti(lone.lua(), LUA_REGISTRYINDEX, slot);
    EXPECT_EQ(lua_type(lone.lua(), -1), LUA_TFUNCTION);
    lua_pop(lone.lua(), 1);
    lone.dispose();
}

// A state can outlive its engine (one closed from inside its own script waits for its
// code to return): a drop on a worker after the engine is gone is then a no-op.
TEST(RefsWithoutEngine, ACopyDroppedOnAWorkerAfterTheEngineIsGoneIsSafe) {
    auto engine = std::make_unique<engine::Engine>(engine::EngineOptions::manual(1));
    engine::script::ScriptState state;
    state.doString("function f() end", "t");
    auto f = *state.getFunction("f");
    engine.reset();
    std::thread([copy = std::move(f)]() mutable { copy.release(); }).join();
    state.collectGarbage();
    state.dispose();
}
