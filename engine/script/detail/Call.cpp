/*
 * Runs Lua functions under a message handler and turns a failed call into a ScriptError. The stack
 * is cut back to the caller's base before the throw, so C++ code that catches it finds the stack
 * balanced.
 */
#include "engine/script/detail/Call.h"

#include <cassert>
#include <string>

#include "engine/script/ScriptError.h"
#include "engine/script/ScriptLog.h"
#include "engine/script/ScriptRef.h"
#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

void throwCallError(lua_State* L, int status, int base) {
    StateLife* life = stateData(L)->life.get();
    // Copied before lua_settop drops the error value that owns the characters.
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    std::string traceback;
    // The handler runs for runtime errors only; a memory error leaves an older trace.
    if (status == LUA_ERRRUN) traceback = std::move(life->lastTraceback);
    life->lastTraceback.clear();
    lua_settop(L, base);
    throw ScriptError(std::move(message), std::move(traceback));
}

void throwUnusable(const ScriptRef& function) {
    if (!function.life()) throw ScriptError("call of an unset script function");
    if (!function.life()->L) throw ScriptError("call of a script function whose state is closed");
    // The two checks above leave a failed lua_checkstack as the remaining cause.
    throw ScriptError("Lua stack overflow");
}

void protectedCall(lua_State* L, int argumentCount, int resultCount) {
    StateLife* life = stateData(L)->life.get();
    if (!life->pendingUnrefs.empty()) life->flushUnrefs();
    // With two arguments and top 5 the function is at 3; the handler takes slot 3 and moves the
    // function to 4. Results then start at 4, and removing the handler brings them down to 3,
    // where the function was.
    int functionIndex = lua_gettop(L) - argumentCount;
    lua_rawgeti(L, LUA_REGISTRYINDEX, life->handlerRef);
    lua_insert(L, functionIndex);
    int status = lua_pcall(L, argumentCount, resultCount, functionIndex);
    if (status != 0) throwCallError(L, status, functionIndex - 1);
    if (resultCount != LUA_MULTRET) checkBalance(L, "protected call", functionIndex + resultCount);
    lua_remove(L, functionIndex);
}

void reportUnbalanced(lua_State* L, const char* where, int expectedTop) {
    scriptLog(ScriptLogLevel::Error, std::string("Lua stack unbalanced after a ") + where +
                                         ": expected top " + std::to_string(expectedTop) + ", found " +
                                         std::to_string(lua_gettop(L)));
    assert(!"Lua stack unbalanced at a binding entry point");
}

}  // namespace engine::script::detail
