#pragma once

#include <string_view>

#include "engine/script/ScriptRef.h"
#include "engine/script/ScriptValue.h"

namespace engine::script {

// A reference to a Lua table. Reads and writes behave like t[k] in a script,
// metatables included, and run protected: a failing __index raises ScriptError.
// `set` is defined in ScriptCall.h, which binding code includes.
class ScriptTable {
public:
    ScriptTable() = default;
    // The table at `index`; empty for nil. Throws ScriptError for other values.
    static ScriptTable fromStack(lua_State* L, int index);

    bool isSet() const { return ref_.valid(); }
    explicit operator bool() const { return isSet(); }
    void release() { ref_.release(); }

    ScriptValue get(std::string_view key) const;
    template <class T>
    void set(std::string_view key, const T& value) const;

    void push(lua_State* L) const { ref_.push(L); }
    const ScriptRef& ref() const { return ref_; }
    bool operator==(const ScriptTable& other) const;

private:
    lua_State* beginSet(std::string_view key) const;
    void endSet(lua_State* L) const;

    friend class ScriptValue;
    ScriptRef ref_;
};

}  // namespace engine::script
