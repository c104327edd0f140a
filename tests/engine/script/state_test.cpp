/*
 * Runs Lua chunks through a script state and checks what comes back: values, error text, log lines
 * and the height of the Lua stack. Most tests feed a chunk to doString, then look at the outcome
 * through globals(), getFunction() or a caught ScriptError. The last test builds a state of its
 * own inside a death test, since the outcome it expects is that the process dies.
 */
#include <unistd.h>

#include "ScriptFixture.h"
#include "engine/script/BundledModules.h"

using engine::script::ScriptError;
using engine::script::ScriptFunction;

using StateTest = ScriptFixture;

TEST_F(StateTest, RunsTextUnderItsChunkNameAndReportsErrorsWithTraceback) {
    state.doString("answer = 6 * 7", "LuaState");
    EXPECT_EQ(state.globals().get("answer").toNumber(), 42);

    try {
        state.doString("local function inner() error('boom') end\ninner()", "LuaState");
        FAIL() << "expected a script error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "[string \"LuaState\"]:1: boom");
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos) << e.traceback();
        EXPECT_NE(e.traceback().find("inner"), std::string::npos) << e.traceback();
    }

    try {
        state.doString("this is not lua", "LuaState");
        FAIL() << "expected a syntax error";
    } catch (const ScriptError& e) {
        EXPECT_NE(e.message().find("[string \"LuaState\"]:1:"), std::string::npos) << e.message();
    }
    // The stack is left as it was after failures.
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}

// Lua's error() takes any value and adds a position only to strings. A plain table can be
// described by its type alone, while one with __tostring supplies the text itself.
TEST_F(StateTest, NonStringErrorValuesStillGiveAMessage) {
    try {
        state.doString("error({})", "t");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "(error object is a table value)");
    }
    try {
        state.doString("error(setmetatable({}, {__tostring = function() return 'custom' end}))", "t");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "custom");
    }
}

TEST_F(StateTest, GlobalFunctionLookupLogsAMissOnceAsOneLine) {
    state.doString(
        "function Start(x) return x + 1 end  notAFunction = 5  Looper = {tick = function() return 'ok' end}",
        "t");
    auto start = state.getFunction("Start");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->call<int>(41), 42);
    auto nested = state.getFunction("Looper.tick");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->call<std::string>(), "ok");
    EXPECT_TRUE(logLines.empty());

    EXPECT_FALSE(state.getFunction("Missing"));
    // Stops the test here if nothing was logged, because the next lines index the first entry.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("'Missing'"), std::string::npos);
    EXPECT_EQ(logLines[0].find('\n'), std::string::npos);

    EXPECT_FALSE(state.getFunction("notAFunction"));
    // The path already breaks at its first part. That counts as a miss with one log line, not as a
    // Lua error for indexing nil.
    EXPECT_FALSE(state.getFunction("Nowhere.deep.name"));
    EXPECT_EQ(logLines.size(), 3u);
}

TEST_F(StateTest, LookupThroughAStrictGlobalTableRaisesInsteadOfCrashing) {
    // __index runs only for keys absent from _G, so looking up the undefined Start calls this
    // function and raises. Outside a protected call such an error would reach Lua's panic handler
    // and end the process.
    state.doString("setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 2) end})", "strict");
    EXPECT_THROW(state.getFunction("Start"), ScriptError);
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}

TEST_F(StateTest, OpensTheDebianModules) {
    state.openModule(luaopen_lpeg);
    state.openModule(luaopen_bit);
    state.openModule(luaopen_cjson, "cjson");
    state.openModule(luaopen_cjson_safe, "cjson.safe");
    EXPECT_EQ(lua_gettop(state.lua()), 0);
    // The script uses bit as a global but fetches the others with require, so both ways in are
    // exercised.
    state.doString(R"(
        local cjson = require "cjson"
        local safe = require "cjson.safe"
        assert(cjson.decode('{"a":[1,2,3]}').a[3] == 3)
        assert(cjson.encode({1, 2}) == "[1,2]")
        assert(safe.decode("{broken") == nil)
        assert(not pcall(cjson.decode, "{broken"))
        assert(bit.band(0xff, 0x0f) == 0x0f and bit.lshift(1, 4) == 16)
        local lpeg = require "lpeg"
        local digits = lpeg.C(lpeg.R("09")^1)
        assert(digits:match("123abc") == "123")
    )",
                   "modules");
}

TEST_F(StateTest, FullCollectionFinalizesUnreachableObjects) {
    // Lua 5.1 ignores __gc on tables, hence the newproxy userdata. Its local is out of reach once
    // the chunk returns.
    state.doString(
        "collected = false  local p = newproxy(true) getmetatable(p).__gc = function() collected = true end",
        "gc");
    state.collectGarbage();
    EXPECT_TRUE(state.globals().get("collected").toBoolean());
}

TEST_F(StateTest, ReferencesOutliveTheStateSafely) {
    state.doString("function f() return 1 end  t = {}", "t");
    auto f = state.getFunction("f");
    ASSERT_TRUE(f);
    // A second reference to the same function, so that dispose() has to reach copies too.
    ScriptFunction copy = *f;
    auto table = state.globals().get("t").toTable();
    state.dispose();
    EXPECT_FALSE(state.alive());
    EXPECT_FALSE(f->isSet());
    EXPECT_FALSE(table.isSet());
    EXPECT_THROW(f->call(), ScriptError);
    // Releasing after dispose(), even twice, must do nothing, as there is no Lua state left to
    // release into.
    f->release();
    f->release();
    copy.release();
    table.release();
    EXPECT_THROW(state.doString("x = 1", "t"), ScriptError);
    state.dispose();  // twice is fine
}

// A conversion that leaves a value behind is a binding bug: debug builds stop at the
// entry point that sees it instead of resetting the stack over it.
struct Leaky {};
template <>
struct engine::script::Stack<Leaky> {
    static bool is(lua_State*, int) { return true; }
    static Leaky check(lua_State* L, int) {
        lua_pushboolean(L, 1);  // never popped
        return {};
    }
    static const char* name() { return "leaky"; }
};

#ifndef NDEBUG
TEST(StackBalance, AnUnbalancedBoundFunctionIsReportedInDebugBuilds) {
    // In this style the child process runs the test binary anew instead of continuing from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Top 1 is the single argument of Holder.take(1); the boolean pushed by Leaky::check makes it
    // 2.
    EXPECT_DEATH(
        {
            engine::script::ScriptState lone(nullptr);
            struct Holder {};
            lone.beginClass<Holder>("Holder").staticMethod<[](Leaky) {}>("take").end();
            lone.doString("Holder.take(1)", "leak");
        },
        "Lua stack unbalanced after a bound function: expected top 1, found 2");
}
#endif
