/*
 * Runs Lua calls and table writes from C++ with typed values. A call goes through beginCall,
 * pushArguments, endCall and then a step that reads the results and restores the stack; a write
 * goes through beginSet, a push and endSet. The order is fixed, since each step relies on the
 * stack layout left by the one before.
 */
#pragma once

// The call and write templates of ScriptFunction and ScriptTable. Binding code and
// the code that calls into scripts include this; logic headers keep to
// ScriptFunction.h and ScriptTable.h, which need no Lua header.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/script/Lua.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptTable.h"
#include "engine/script/Stack.h"
#include "engine/script/detail/Call.h"

namespace engine::script {

namespace detail {

// Pushes the arguments left to right. If one cannot be pushed, the stack drops back to frame.base,
// so nothing of the unfinished call stays behind.
template <class... A>
void pushArguments(const CallFrame& frame, const A&... args) {
    try {
        (script::push(frame.L, args), ...);
    } catch (...) {
        lua_settop(frame.L, frame.base);
        throw;
    }
}

template <class R>
R convertResult(lua_State* L) {
    try {
        // The call asked for exactly one result, so it is at the top; a function that returned
        // nothing shows as nil.
        return Stack<std::remove_cvref_t<R>>::check(L, -1);
    } catch (const ArgumentError& e) {
        throw ScriptError(std::string("script function result: expected ") + e.expected + ", got " +
                          luaL_typename(L, -1));
    }
}

}  // namespace detail

template <class R, class... A>
R ScriptFunction::call(const A&... args) const {
    detail::CallFrame frame = detail::beginCall(ref_, sizeof...(A));
    detail::pushArguments(frame, args...);
    if constexpr (std::is_void_v<R>) {
        detail::endCall(frame, sizeof...(A), 0);
        detail::finishCall(frame, 0);
    } else {
        detail::endCall(frame, sizeof...(A), 1);
        // The destructor runs after the return value is built, so the Lua value stays on the stack
        // during conversion. It also runs when conversion throws.
        struct Restore {
            detail::CallFrame f;
            ~Restore() { detail::finishCall(f, 1); }
        } restore{frame};
        return detail::convertResult<R>(frame.L);
    }
}

template <class... A>
std::vector<ScriptValue> ScriptFunction::callAll(const A&... args) const {
    detail::CallFrame frame = detail::beginCall(ref_, sizeof...(A));
    detail::pushArguments(frame, args...);
    detail::endCall(frame, sizeof...(A), LUA_MULTRET);
    return collectResults(frame);
}

template <class T>
void ScriptTable::set(std::string_view key, const T& value) const {
    lua_State* L = beginSet(key);
    try {
        script::push(L, value);
    } catch (...) {
        // The three values to drop are the helper, table and key from beginSet.
        lua_pop(L, 3);
        throw;
    }
    endSet(L);
}

}  // namespace engine::script
