#pragma once

#include <cstddef>

#include "engine/script/Lua.h"

namespace engine::script::detail {

// A handle to a big native object (a screen capture, a render texture) is a few dozen bytes to
// Lua's collector, which paces itself by what Lua allocates; such handles would pile up between
// its cycles. These make the collector work as if Lua had allocated the objects.

// A new handle to an object holding `bytes`: a step of the collector's work in proportion.
void noteNativeMemory(lua_State* L, size_t bytes);
// Once a frame: a handle dropped after its push is freed only by a cycle that starts later, so the
// collector owes two more whole cycles after a big push, paid over the next frames.
void payNativeMemory(lua_State* L);

}  // namespace engine::script::detail
