/*
 * Keeps Lua values alive through registry references shared by slots, and gives those references
 * back lazily. A dying slot does not call luaL_unref itself: it queues its number in
 * pendingUnrefs, directly on the owner thread or through the main-thread queue from elsewhere. The
 * next flushUnrefs, such as the one in fromStack, frees the batch.
 */
#include "engine/script/ScriptRef.h"

#include "engine/script/Lua.h"
#include "engine/script/detail/StateData.h"

namespace engine::script {

static_assert(ScriptRef::kNoRef == LUA_NOREF);

void detail::StateLife::flushUnrefs() {
    if (!L) return;
    for (int ref : pendingUnrefs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    pendingUnrefs.clear();
}

void detail::StateLife::releaseElsewhere(std::shared_ptr<StateLife> life, int ref) {
    MainThreadQueue::Handle queue = life->mainThread;  // a copy: the task may hold the last `life`
    queue.post([life = std::move(life), ref] {
        if (life->L) life->pendingUnrefs.push_back(ref);  // freed at the next protected call
    });
}

ScriptRef::Slot::~Slot() {
    if (std::this_thread::get_id() != life->ownerThread) {
        detail::StateLife::releaseElsewhere(std::move(life), ref);
    } else if (life->L) {
        life->pendingUnrefs.push_back(ref);
    }
}

ScriptRef ScriptRef::fromStack(lua_State* L, int index) {
    ScriptRef result;
    if (lua_isnoneornil(L, index)) return result;
    detail::StateData* data = detail::stateData(L);
    // Freeing the backlog first lets luaL_ref below hand out one of those numbers again.
    data->life->flushUnrefs();
    lua_pushvalue(L, index);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    result.slot_ = std::shared_ptr<Slot>(new Slot{data->life, ref});
    return result;
}

bool ScriptRef::valid() const {
    return slot_ && slot_->life->L;
}

void ScriptRef::push(lua_State* L) const {
    if (valid()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    } else {
        lua_pushnil(L);
    }
}

lua_State* ScriptRef::mainThread() const {
    return valid() ? slot_->life->L : nullptr;
}

bool ScriptRef::sameValue(const ScriptRef& other) const {
    lua_State* L = mainThread();
    // Without one shared live state the stack stays untouched: dead matches dead, live never
    // matches dead or another state.
    if (!L || L != other.mainThread()) return !L && !other.mainThread();
    push(L);
    other.push(L);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

}  // namespace engine::script
