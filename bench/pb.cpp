// pb.encode / pb.decode of a player-like message (an int64 id, Chinese strings, 20 nested
// items of three fields, 30 packed int32s, a map of 10 entries, a bool and two doubles; about
// 500 bytes) beside cjson.encode / cjson.decode of the same table, in one run.
// Compare the ns per call of pb_* with the matching cjson_*.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include "engine/script/BundledModules.h"
#include "luamods/pb/pb.h"

namespace {

// The chunk takes the two modules and the descriptor set as arguments and returns a table of
// closures. The record and its encoded forms are built once and captured, so a timed call does one
// encode or decode and no setup.
const char kSetup[] = R"lua(
local pb, cjson, set = ...
assert(pb.load(set))
local items = {}
for i = 1, 20 do items[i] = {id = 1000 + i, count = i * 3, name = "物品" .. i} end
local scores = {}
for i = 1, 30 do scores[i] = i * 37 end
local stats = {}
for i = 1, 10 do stats["stat" .. i] = i * 11 end
local player = {id = 12345678901, name = "玩家名字", guild = "公会：龙之谷", items = items,
  scores = scores, stats = stats, online = true, x = 123.25, y = -45.5}
local bytes, json = pb.encode("bench.Player", player), cjson.encode(player)
return {
  pb_encode = function() return pb.encode("bench.Player", player) end,
  pb_decode = function() return pb.decode("bench.Player", bytes) end,
  cjson_encode = function() return cjson.encode(player) end,
  cjson_decode = function() return cjson.decode(json) end,
  sizes = function() return #bytes, #json end,
}
)lua";

// Returns an empty string when the file cannot be opened, the same as for an empty file.
std::string readFile(const char* path) {
    std::string data;
    if (FILE* f = std::fopen(path, "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.append(chunk, n);
        std::fclose(f);
    }
    return data;
}

// The first caller builds the state and the later benchmarks reuse it, so they share one heap and
// one record.
lua_State* benchState() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        // The -1 drops the array's closing NUL. The loaded chunk stays at the bottom of the stack,
        // and the three values pushed after it become its arguments in the order pb, cjson, set.
        if (luaL_loadbuffer(s, kSetup, sizeof kSetup - 1, "setup") != 0) std::abort();
        lua_pushcfunction(s, luaopen_pb);
        lua_call(s, 0, 1);
        lua_pushcfunction(s, luaopen_cjson);
        lua_call(s, 0, 1);
        std::string set = readFile(PB_BENCH_SET);
        // Pushed with its length because binary data may contain zero bytes.
        lua_pushlstring(s, set.data(), set.size());
        if (lua_pcall(s, 3, 1, 0) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
            std::abort();
        }
        // The registry reference keeps the closures from being collected, and the call pops the
        // table, leaving the stack empty.
        lua_setfield(s, LUA_REGISTRYINDEX, "bench.pb");
        return s;
    }();
    return L;
}

void run(benchmark::State& state, const char* name) {
    lua_State* L = benchState();
    lua_getfield(L, LUA_REGISTRYINDEX, "bench.pb");
    lua_getfield(L, -1, "sizes");
    lua_call(L, 0, 2);
    // sizes returns #bytes and then #json, so the pb length lies below the json length.
    state.counters["pb_bytes"] = lua_tonumber(L, -2);
    state.counters["json_bytes"] = lua_tonumber(L, -1);
    lua_pop(L, 2);
    lua_getfield(L, -1, name);
    // An absolute index, 2 here (the table is at 1), stays valid while the loop pushes and pops.
    int fn = lua_gettop(L);
    for (auto _ : state) {
        // lua_call consumes the function it calls, so a copy is pushed for every iteration.
        lua_pushvalue(L, fn);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    // Collects leftover garbage outside the timing, so the next benchmark does not pay for it.
    lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace

BENCHMARK_CAPTURE(run, pb_encode, "pb_encode");
BENCHMARK_CAPTURE(run, cjson_encode, "cjson_encode");
BENCHMARK_CAPTURE(run, pb_decode, "pb_decode");
BENCHMARK_CAPTURE(run, cjson_decode, "cjson_decode");

BENCHMARK_MAIN();
