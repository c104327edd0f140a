#pragma once

#include <cstdint>
#include <span>

#include "engine/script/Lua.h"
#include "engine/script/detail/Call.h"
#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

// Many protected calls of `function(self)` in a row, as a per-frame pass over script
// components makes them: the message handler is pushed once for the whole batch and
// stays under the calls, which leave nothing behind, so each call costs two registry
// reads and the call itself. Both values are given as raw registry slots that the
// caller keeps referenced for the length of the batch.
class BatchCall {
public:
    // Unusable (every call skipped) when the state is closed or out of stack.
    explicit BatchCall(StateLife* life);
    ~BatchCall();
    BatchCall(const BatchCall&) = delete;
    BatchCall& operator=(const BatchCall&) = delete;

    // False once a call has closed the state: the rest of the batch is skipped.
    bool usable() const { return L_ != nullptr && life_->L == L_; }

    // Throws ScriptError (message and traceback) when the call fails; the batch goes on.
    void call(int functionRef, int selfRef) {
        if (!life_->pendingUnrefs.empty()) life_->flushUnrefs();
        lua_rawgeti(L_, LUA_REGISTRYINDEX, functionRef);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, selfRef);
        if (int status = lua_pcall(L_, 1, 0, handler_)) fail(status);
        checkBalance(L_, "script batch call", handler_);
    }

    // The same with one byte string as the argument, pushed straight from `bytes`.
    void call(int functionRef, std::span<const std::uint8_t> bytes) {
        if (!life_->pendingUnrefs.empty()) life_->flushUnrefs();
        lua_rawgeti(L_, LUA_REGISTRYINDEX, functionRef);
        lua_pushlstring(L_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (int status = lua_pcall(L_, 1, 0, handler_)) fail(status);
        checkBalance(L_, "script batch call", handler_);
    }

private:
    [[noreturn]] void fail(int status);

    StateLife* life_;
    lua_State* L_ = nullptr;
    int handler_ = 0;  // stack index of the message handler
};

}  // namespace engine::script::detail
