#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/HeapCount.h"
#include "engine/script/Lua.h"

// Times a Lua loop: `chunk` returns the function one benchmark iteration calls. It is warmed
// up first (lets LuaJIT's traces form and the clock settle), then called in the timed loop.
// Returns what this thread allocated inside the timed loop.
inline heapcount::Counts timeLuaLoop(benchmark::State& bench, lua_State* L, const std::string& chunk,
                                     int warmups) {
    if (luaL_loadstring(L, chunk.c_str()) || lua_pcall(L, 0, 1, 0)) {
        bench.SkipWithError(lua_tostring(L, -1));
        return {};
    }
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (int warm = 0; warm < warmups; ++warm) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }
    const auto before = heapcount::thisThread();
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 1, 0)) {
            bench.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    const auto used = heapcount::thisThread() - before;
    luaL_unref(L, LUA_REGISTRYINDEX, loop);
    return used;
}
