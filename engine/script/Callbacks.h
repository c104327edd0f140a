#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/Stack.h"

namespace engine::script {

// The native callback types that scripts fill with Lua functions.
using Callback = std::function<void()>;
using FloatCallback = std::function<void(float)>;
using IntCallback = std::function<void(int)>;
using BoolCallback = std::function<void(bool)>;
using TextCallback = std::function<void(const std::string&)>;
using TextPairCallback = std::function<void(const std::string&, const std::string&)>;
using BytesCallback = std::function<void(Bytes)>;

namespace detail {

// A Lua function behind a native callback: a counted reference into its state. A call
// after the state is gone, or a Lua error, throws ScriptError to the native caller.
template <class Sig>
struct LuaCallback;
template <class R, class... A>
struct LuaCallback<R(A...)> {
    ScriptFunction function;
    R operator()(A... args) const { return function.template call<R>(args...); }
};

template <class Sig>
std::shared_ptr<std::function<Sig>> makeCallback(std::function<Sig> f) {
    if (!f) throw ScriptError("New expects a function");
    return std::make_shared<std::function<Sig>>(std::move(f));
}

template <class Sig>
struct CallbackCall;
template <class R, class... A>
struct CallbackCall<R(A...)> {
    static R call(std::function<R(A...)>& self, A... args) {
        if (!self) throw ScriptError("call of an empty callback");
        return self(args...);
    }
};

}  // namespace detail

// A Lua function, nil, or a callback object made with New converts to std::function;
// a callback made from a Lua function converts back to that same function.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    using Lua = detail::LuaCallback<R(A...)>;
    static void push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
        } else if (const Lua* lua = f.template target<Lua>()) {
            lua->function.push(L);
        } else {
            detail::pushShared(L, std::make_shared<F>(f));
        }
    }
    static bool is(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION || detail::isObject<F>(L, i);
    }
    static F check(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (lua_type(L, i) == LUA_TFUNCTION) return Lua{ScriptFunction::fromStack(L, i)};
        if (F* boxed = detail::toObject<F>(L, i)) return *boxed;
        detail::badArgument(i, name());
    }
    static const char* name() { return "function"; }
};

// Registers a callback type: `name.New(fn)` makes one, and it can be called from Lua.
template <class Sig>
void registerCallbackType(ScriptState& state, std::string_view name) {
    state.beginClass<std::function<Sig>>(name)
        .template staticMethod<&detail::makeCallback<Sig>>("New")
        .template metamethod<&detail::CallbackCall<Sig>::call>("__call")
        .end();
}

}  // namespace engine::script
