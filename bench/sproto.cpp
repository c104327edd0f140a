// sproto.core against lua-cjson on the same player-like record, in one run on the build's
// runtime: ids, a name with Chinese text, 20 nested items, 30 integers, a bool, two doubles.
// Each iteration runs a Lua loop of kOps calls; compare the times (or items_per_second).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
int luaopen_cjson(lua_State* L);
}

#include "sproto_core.h"

namespace {

// Passed to the setup chunk as its only argument, where "local ops = ..." picks it up, so the Lua
// loops and the items count in runLoop use the same number.
constexpr int kOps = 200;

// The schema bundle is written by Lua code that knows the meta-schema (the test helper).
const char* kSetup = R"(
local schema = dofile(SOURCE_DIR .. "/tests/luamods/sproto/schema.lua")
core = require "sproto.core"
cjson = require "cjson"
local sp = core.newproto(schema.bundle { types = {
    { name = "Item", fields = {
        { name = "id", tag = 0, type = "integer" }, { name = "count", tag = 1, type = "integer" },
        { name = "name", tag = 2, type = "string" }, { name = "level", tag = 3, type = "integer" } } },
    { name = "Player", fields = {
        { name = "id", tag = 0, type = "integer" }, { name = "account", tag = 1, type = "integer" },
        { name = "name", tag = 2, type = "string" }, { name = "items", tag = 3, type = "Item", array = true },
        { name = "scores", tag = 4, type = "integer", array = true }, { name = "online", tag = 5, type = "boolean" },
        { name = "x", tag = 6, type = "double" }, { name = "y", tag = 7, type = "double" } } } } })
Player = core.querytype(sp, "Player")
record = { id = 1000123, account = 88001234567, name = "勇者アルトリウス·龙骑士", online = true,
    x = 1234.5678, y = -98.765, items = {}, scores = {} }
for i = 1, 20 do
    record.items[i] = { id = 500000 + i, count = i * 3, name = "物品" .. i, level = i % 7 }
end
for i = 1, 30 do record.scores[i] = i * 1237 end
sprotoBytes = core.encode(Player, record)
jsonText = cjson.encode(record)
local ops = ...
function sprotoEncode() local e, P, r = core.encode, Player, record for _ = 1, ops do e(P, r) end end
function cjsonEncode() local e, r = cjson.encode, record for _ = 1, ops do e(r) end end
function sprotoDecode() local d, P, b = core.decode, Player, sprotoBytes for _ = 1, ops do d(P, b) end end
function cjsonDecode() local d, t = cjson.decode, jsonText for _ = 1, ops do d(t) end end
)";

// Builds one Lua state with both modules loaded and runs kSetup in it, which leaves the four loop
// functions and their prepared inputs as globals.
struct Lua {
    lua_State* L = luaL_newstate();
    Lua() {
        luaL_openlibs(L);
        // The result is dropped, so the setup's require "sproto.core" relies on what this opener
        // registers itself. The cjson module is stored in package.loaded by hand below, where
        // require looks first.
        lua_pushcfunction(L, luaopen_sproto_core);
        lua_call(L, 0, 0);
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_pushcfunction(L, luaopen_cjson);
        lua_call(L, 0, 1);
        // The stack holds package, loaded and the module, so -2 is loaded. The call pops the
        // module, and the pop below removes the other two.
        lua_setfield(L, -2, "cjson");
        lua_pop(L, 2);
        // Must be set before the chunk runs, because its first statement builds the path of the
        // schema helper from it.
        lua_pushstring(L, SHELL_SOURCE_DIR);
        lua_setglobal(L, "SOURCE_DIR");
        if (luaL_loadstring(L, kSetup) != 0) throw std::runtime_error(lua_tostring(L, -1));
        lua_pushinteger(L, kOps);
        if (lua_pcall(L, 1, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
    }
    ~Lua() { lua_close(L); }
};

// Created on the first call and shared by all four benchmarks, so they work on the same record.
// The setup runs before the first timed loop and is not measured.
Lua& lua() {
    static Lua state;
    return state;
}

void runLoop(benchmark::State& state, const char* function) {
    lua_State* L = lua().L;
    // One global lookup and one protected call are spread over 200 operations, so their share of
    // the time per operation stays small.
    for (auto _ : state) {
        lua_getglobal(L, function);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            // The message is used before the pop, while the stack still keeps the string alive.
            // After SkipWithError the loop has to be left at once, hence the return.
            state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            return;
        }
    }
    // Fifty iterations count as 10,000 items, which makes items_per_second a rate of single encode
    // or decode calls.
    state.SetItemsProcessed(state.iterations() * kOps);
}

void SprotoEncode(benchmark::State& s) {
    runLoop(s, "sprotoEncode");
}
void CjsonEncode(benchmark::State& s) {
    runLoop(s, "cjsonEncode");
}
void SprotoDecode(benchmark::State& s) {
    runLoop(s, "sprotoDecode");
}
void CjsonDecode(benchmark::State& s) {
    runLoop(s, "cjsonDecode");
}

BENCHMARK(SprotoEncode);
BENCHMARK(CjsonEncode);
BENCHMARK(SprotoDecode);
BENCHMARK(CjsonDecode);

}  // namespace

BENCHMARK_MAIN();
