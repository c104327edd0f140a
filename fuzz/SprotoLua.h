// One Lua state with sproto.core for the sproto fuzz targets; each input runs a Lua function
// under pcall, so Lua errors are ordinary outcomes and only crashes, leaks and broken
// properties (which call abort) are findings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "sproto_core.h"

namespace fuzz {

// `setup` defines a global function `run(bytes)`; the schema helper of the tests is loaded as
// the global `schema`.
inline lua_State* sprotoState(const char* setup) {
    static lua_State* L = [setup] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, luaopen_sproto_core);
        lua_call(s, 0, 0);
        if (luaL_dofile(s, SHELL_SOURCE_DIR "/tests/luamods/sproto/schema.lua") != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
            std::abort();
        }
        lua_setglobal(s, "schema");
        if (luaL_dostring(s, setup) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
            std::abort();
        }
        return s;
    }();
    return L;
}

inline void runSproto(const char* setup, const uint8_t* data, size_t size) {
    lua_State* L = sprotoState(setup);
    lua_getglobal(L, "run");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        // A broken property is raised with this mark; anything else is a refused input.
        if (message && std::strstr(message, "PROPERTY")) {
            std::fprintf(stderr, "%s\n", message);
            std::abort();
        }
    }
    lua_settop(L, 0);
}

}  // namespace fuzz
