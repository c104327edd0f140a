#pragma once

#include <optional>
#include <string>

#include "engine/script/ScriptRef.h"

namespace engine::script {

class ScriptFunction;
class ScriptTable;

// Any Lua value, kept with its identity: a table handed in comes back as the same table.
class ScriptValue {
public:
    ScriptValue() = default;
    static ScriptValue fromStack(lua_State* L, int index);

    // The Lua type (LUA_TNIL, LUA_TNUMBER, ...): nil for an empty value and for one
    // whose state is gone.
    static constexpr int kNil = 0;  // LUA_TNIL
    int type() const { return ref_.valid() ? type_ : kNil; }
    bool isNil() const { return type() == kNil; }
    const char* typeName() const;

    bool toBoolean() const;
    std::optional<double> toNumber() const;
    std::optional<std::string> toString() const;
    // The same value as a function or table reference; empty if it is not one.
    ScriptFunction toFunction() const;
    ScriptTable toTable() const;

    void push(lua_State* L) const { ref_.push(L); }
    // Raw equality in Lua terms (same table, same string, same number...).
    bool operator==(const ScriptValue& other) const;

    void release() { ref_.release(); }
    const ScriptRef& ref() const { return ref_; }

private:
    ScriptRef ref_;
    int type_ = kNil;
};

}  // namespace engine::script
