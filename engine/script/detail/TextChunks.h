#pragma once

#include <cstddef>

#include "engine/script/Lua.h"

namespace engine::script::detail {

// Every chunk a state loads goes through here: text only. A precompiled chunk (one that
// starts with the bytecode signature's escape byte) is refused with a syntax error, as
// PUC Lua does not verify bytecode and a crafted one can reach any memory.
// Same contract as lua_load: the function or the message is left on the stack.
int loadText(lua_State* L, lua_Reader reader, void* data, const char* chunkName);
int loadText(lua_State* L, const char* text, size_t size, const char* chunkName);

// Replaces the base library's load, loadstring, loadfile and dofile by versions that
// load text only.
void openTextOnlyLoaders(lua_State* L);

}  // namespace engine::script::detail
