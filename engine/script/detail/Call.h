#pragma once

#include "engine/script/Lua.h"
#include "engine/script/ScriptRef.h"
#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

// The one way native code calls into Lua. beginCall pushes the message handler and the
// referenced value on the state's main thread; endCall runs the protected call and, on
// failure, restores the stack and throws ScriptError with message and traceback.
// Results are left above `base` for the caller, who sets the top back to `base`.
struct CallFrame {
    lua_State* L;
    int base;
};
[[noreturn]] void throwUnusable(const ScriptRef& function);
[[noreturn]] void throwCallError(lua_State* L, int status, int base);
// Debug builds: a stack that does not hold what an entry point left on it is a bug
// in the binding or in native code using the state; reported as an error line and an
// assertion instead of being hidden by the reset that follows.
void reportUnbalanced(lua_State* L, const char* where, int expectedTop);
inline void checkBalance([[maybe_unused]] lua_State* L, [[maybe_unused]] const char* where,
                         [[maybe_unused]] int expectedTop) {
#ifndef NDEBUG
    if (lua_gettop(L) != expectedTop) reportUnbalanced(L, where, expectedTop);
#endif
}

// Inline: this is the whole cost of a native -> Lua call beyond the call itself.
inline CallFrame beginCall(const ScriptRef& function, int argumentSlots) {
    StateLife* life = function.life();
    lua_State* L = life ? life->L : nullptr;
    if (!L || !lua_checkstack(L, argumentSlots + 2)) throwUnusable(function);
    if (!life->pendingUnrefs.empty()) life->flushUnrefs();
    CallFrame frame{L, lua_gettop(L)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, life->handlerRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, function.registryIndex());
    return frame;
}

inline void endCall(const CallFrame& frame, int argumentCount, int resultCount) {
    checkBalance(frame.L, "script call", frame.base + 2 + argumentCount);
    int status = lua_pcall(frame.L, argumentCount, resultCount, frame.base + 1);
    if (status != 0) throwCallError(frame.L, status, frame.base);
}

// After the results were read: the handler and `resultCount` results must be all that
// is left above `base`.
inline void finishCall(const CallFrame& frame, int resultCount) {
    checkBalance(frame.L, "script call results", frame.base + 1 + resultCount);
    lua_settop(frame.L, frame.base);
}

// The same for a function already pushed on `L` under its arguments.
void protectedCall(lua_State* L, int argumentCount, int resultCount);

}  // namespace engine::script::detail
