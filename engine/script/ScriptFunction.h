#pragma once

#include <vector>

#include "engine/script/ScriptError.h"
#include "engine/script/ScriptRef.h"
#include "engine/script/ScriptValue.h"
#include "engine/script/Stack.h"
#include "engine/script/detail/Call.h"

namespace engine::script {

// A reference, held by native code, to a Lua function. Set only while present, not
// released and its state alive. Calls are protected; a Lua error comes back as
// ScriptError with message and traceback.
class ScriptFunction {
public:
    ScriptFunction() = default;
    // The function at `index`; empty for nil. Throws ScriptError for other values.
    static ScriptFunction fromStack(lua_State* L, int index);

    bool isSet() const { return ref_.valid(); }
    explicit operator bool() const { return isSet(); }
    void release() { ref_.release(); }

    // Calls with native arguments and converts the first result to R (void: none kept).
    template <class R = void, class... A>
    R call(const A&... args) const {
        detail::CallFrame frame = detail::beginCall(ref_, sizeof...(A));
        pushArguments(frame, args...);
        if constexpr (std::is_void_v<R>) {
            detail::endCall(frame, sizeof...(A), 0);
            lua_settop(frame.L, frame.base);
        } else {
            detail::endCall(frame, sizeof...(A), 1);
            struct Restore {
                detail::CallFrame f;
                ~Restore() { lua_settop(f.L, f.base); }
            } restore{frame};
            return convertResult<R>(frame.L);
        }
    }

    // Calls and returns every result.
    template <class... A>
    std::vector<ScriptValue> callAll(const A&... args) const {
        detail::CallFrame frame = detail::beginCall(ref_, sizeof...(A));
        pushArguments(frame, args...);
        detail::endCall(frame, sizeof...(A), LUA_MULTRET);
        return collectResults(frame);
    }
    std::vector<ScriptValue> callValues(const std::vector<ScriptValue>& args) const;

    void push(lua_State* L) const { ref_.push(L); }
    const ScriptRef& ref() const { return ref_; }
    bool operator==(const ScriptFunction& other) const;

private:
    template <class... A>
    static void pushArguments(const detail::CallFrame& frame, const A&... args) {
        try {
            (script::push(frame.L, args), ...);
        } catch (...) {
            lua_settop(frame.L, frame.base);
            throw;
        }
    }
    template <class R>
    static R convertResult(lua_State* L) {
        try {
            return Stack<std::remove_cvref_t<R>>::check(L, -1);
        } catch (const detail::ArgumentError& e) {
            throw ScriptError(std::string("script function result: expected ") + e.expected + ", got " +
                              luaL_typename(L, -1));
        }
    }
    static std::vector<ScriptValue> collectResults(const detail::CallFrame& frame);

    friend class ScriptValue;
    ScriptRef ref_;
};

}  // namespace engine::script
