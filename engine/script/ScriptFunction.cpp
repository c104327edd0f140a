#include "engine/script/ScriptFunction.h"

#include "engine/script/ScriptCall.h"

namespace engine::script {

ScriptFunction ScriptFunction::fromStack(lua_State* L, int index) {
    ScriptFunction f;
    if (lua_isnoneornil(L, index)) return f;
    // The value must be a function itself: a table with a __call metamethod is refused.
    if (lua_type(L, index) != LUA_TFUNCTION) {
        throw ScriptError(std::string("expected a function, got ") + luaL_typename(L, index));
    }
    f.ref_ = ScriptRef::fromStack(L, index);
    return f;
}

std::vector<ScriptValue> ScriptFunction::collectResults(const detail::CallFrame& frame) {
    struct Restore {
        const detail::CallFrame& f;
        ~Restore() { lua_settop(f.L, f.base); }
    } restore{frame};
    std::vector<ScriptValue> results;
    int top = lua_gettop(frame.L);
    results.reserve(top - frame.base - 1);
    // Slot base + 1 is not a result, so reading starts at base + 2. With base 3 and top 7, slots
    // 5, 6 and 7 hold the 7 - 3 - 1 = 3 results.
    for (int i = frame.base + 2; i <= top; ++i) results.push_back(ScriptValue::fromStack(frame.L, i));
    return results;
}

std::vector<ScriptValue> ScriptFunction::callValues(const std::vector<ScriptValue>& args) const {
    detail::CallFrame frame = detail::beginCall(ref_, static_cast<int>(args.size()));
    for (const ScriptValue& v : args) v.push(frame.L);
    detail::endCall(frame, static_cast<int>(args.size()), LUA_MULTRET);
    return collectResults(frame);
}

bool ScriptFunction::operator==(const ScriptFunction& other) const {
    return ref_.sameValue(other.ref_);
}

void Stack<ScriptFunction>::push(lua_State* L, const ScriptFunction& v) {
    v.push(L);
}

ScriptFunction Stack<ScriptFunction>::check(lua_State* L, int i) {
    if (!is(L, i)) detail::badArgument(i, name());
    return ScriptFunction::fromStack(L, i);
}

}  // namespace engine::script
