// A fresh Lua state with protobuf.c opened, for the protobuf.c fuzz targets: each input
// runs in its own state, closed afterwards, so a leak shows as a leak.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstddef>
#include <cstdint>

#include "luamods/pbc/protobuf_c.h"

// Runs `script` (a chunk taking the input bytes as its one argument) in a new state.
// Lua errors are outcomes, not findings; anything the sanitizers see is.
inline void runPbcScript(const char* script, const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_protobuf_c);
    lua_call(L, 0, 0);
    if (luaL_loadstring(L, script) != 0) __builtin_trap();
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        // Only the module's own raised errors are expected here.
        if (!message) __builtin_trap();
    }
    lua_close(L);
}
