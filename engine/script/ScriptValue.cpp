/*
 * Copies a Lua value between the stack and a native handle made of a registry-style reference plus
 * the type tag taken at capture. Conversions test the tag first, then push the value on the main
 * thread, read it and pop it, leaving the stack balanced. Function and table conversions just
 * share the reference.
 */
#include "engine/script/ScriptValue.h"

#include "engine/script/ScriptCall.h"

namespace engine::script {

static_assert(ScriptValue::kNil == LUA_TNIL);

ScriptValue ScriptValue::fromStack(lua_State* L, int index) {
    ScriptValue value;
    value.type_ = lua_type(L, index);
    // An index past the top counts as nil, so `isNil` has one tag to compare.
    if (value.type_ == LUA_TNONE) value.type_ = LUA_TNIL;
    value.ref_ = ScriptRef::fromStack(L, index);
    return value;
}

const char* ScriptValue::typeName() const {
    static const char* const names[] = {"nil",   "boolean",  "userdata", "number", "string",
                                        "table", "function", "userdata", "thread"};
    // Light and full userdata share a name; tags outside the array give "?".
    int t = type();
    return t >= 0 && t <= LUA_TTHREAD ? names[t] : "?";
}

bool ScriptValue::toBoolean() const {
    int t = type();
    if (t == LUA_TNIL) return false;
    if (t != LUA_TBOOLEAN) return true;
    lua_State* L = ref_.mainThread();
    ref_.push(L);
    bool b = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return b;
}

// No coercion: the string "12" gives nullopt, though `lua_tonumber` alone would yield 12.
std::optional<double> ScriptValue::toNumber() const {
    if (type() != LUA_TNUMBER) return std::nullopt;
    lua_State* L = ref_.mainThread();
    ref_.push(L);
    double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
}

std::optional<std::string> ScriptValue::toString() const {
    int t = type();
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return std::nullopt;
    lua_State* L = ref_.mainThread();
    ref_.push(L);
    size_t size = 0;
    const char* s = lua_tolstring(L, -1, &size);
    // Copied before the pop, while the stack still keeps the text alive. `lua_tolstring` turns a
    // number into a string in its stack slot, so the referenced value stays a number.
    std::string out(s, size);
    lua_pop(L, 1);
    return out;
}

ScriptFunction ScriptValue::toFunction() const {
    ScriptFunction f;
    if (type() == LUA_TFUNCTION) f.ref_ = ref_;
    return f;
}

ScriptTable ScriptValue::toTable() const {
    ScriptTable t;
    if (type() == LUA_TTABLE) t.ref_ = ref_;
    return t;
}

bool ScriptValue::operator==(const ScriptValue& other) const {
    // Settled without Lua, since an empty value has no state to push on.
    if (isNil() || other.isNil()) return isNil() && other.isNil();
    lua_State* L = ref_.mainThread();
    if (L != other.ref_.mainThread()) return false;
    ref_.push(L);
    other.ref_.push(L);
    // Raw comparison skips `__eq`, so no script code runs here.
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void Stack<ScriptValue>::push(lua_State* L, const ScriptValue& v) {
    v.push(L);
}

ScriptValue Stack<ScriptValue>::check(lua_State* L, int i) {
    return ScriptValue::fromStack(L, i);
}

}  // namespace engine::script
