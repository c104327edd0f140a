#pragma once

#include "engine/script/Lua.h"

// Open functions of the Lua C modules linked from the Debian static libraries.
// Each registers its module itself, except cjson whose table the caller stores.
extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_bit(lua_State* L);
}
