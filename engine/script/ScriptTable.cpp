/*
 * Reads and writes string keys of a referenced Lua table by calling small C helpers under
 * protectedCall, so that metamethod errors are caught there. get does it in one step; set is
 * split, with beginSet pushing helper, table and key, and endSet making the call once the value
 * has been pushed on top of them.
 */
#include "engine/script/ScriptTable.h"

#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptError.h"
#include "engine/script/detail/Call.h"
#include "engine/script/detail/StateData.h"

namespace engine::script {

namespace {
lua_State* mainOf(const ScriptRef& ref) {
    lua_State* L = ref.mainThread();
    // life() tells the two cases apart: a slot whose state is gone was set once, while no slot
    // means unset or released.
    if (!L)
        throw ScriptError(ref.life() ? "use of a script table whose state is closed"
                                     : "use of an unset script table");
    return L;
}
}  // namespace

ScriptTable ScriptTable::fromStack(lua_State* L, int index) {
    ScriptTable t;
    if (lua_isnoneornil(L, index)) return t;
    if (lua_type(L, index) != LUA_TTABLE) {
        throw ScriptError(std::string("expected a table, got ") + luaL_typename(L, index));
    }
    t.ref_ = ScriptRef::fromStack(L, index);
    return t;
}

ScriptValue ScriptTable::get(std::string_view key) const {
    lua_State* L = mainOf(ref_);
    int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::stateData(L)->indexRef);
    ref_.push(L);
    lua_pushlstring(L, key.data(), key.size());
    detail::protectedCall(L, 2, 1);
    ScriptValue value = ScriptValue::fromStack(L, -1);
    lua_settop(L, base);
    return value;
}

lua_State* ScriptTable::beginSet(std::string_view key) const {
    lua_State* L = mainOf(ref_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::stateData(L)->newindexRef);
    ref_.push(L);
    lua_pushlstring(L, key.data(), key.size());
    return L;
}

void ScriptTable::endSet(lua_State* L) const {
    detail::protectedCall(L, 3, 0);
}

bool ScriptTable::operator==(const ScriptTable& other) const {
    return ref_.sameValue(other.ref_);
}

void Stack<ScriptTable>::push(lua_State* L, const ScriptTable& v) {
    v.push(L);
}

ScriptTable Stack<ScriptTable>::check(lua_State* L, int i) {
    // is() accepts nil, so an absent argument gives an empty ScriptTable rather than an error.
    if (!is(L, i)) detail::badArgument(i, name());
    return ScriptTable::fromStack(L, i);
}

}  // namespace engine::script
