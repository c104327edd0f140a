#include "engine/script/detail/BatchCall.h"

namespace engine::script::detail {

BatchCall::BatchCall(StateLife* life) : life_(life) {
    lua_State* L = life ? life->L : nullptr;
    // Room for the handler and one call's function and argument.
    if (!L || !lua_checkstack(L, 3)) return;
    L_ = L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, life->handlerRef);
    handler_ = lua_gettop(L);
}

BatchCall::~BatchCall() {
    // The state may have been closed by one of the calls; its stack is gone with it.
    if (L_ && life_->L == L_) lua_settop(L_, handler_ - 1);
}

void BatchCall::fail(int status) {
    // Worded as every protected call words it; the stack goes back to the handler,
    // which stays for the next call.
    throwCallError(L_, status, handler_);
}

}  // namespace engine::script::detail
