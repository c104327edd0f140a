/*
 * Words a failed native call as a Lua error that names its source position and member. The failure
 * waits in pendingError until raisePending reads it, joins position, owner, dot, member and detail
 * into one string and raises that. Its locals are plain data, since lua_error may leave by longjmp
 * and skip destructors.
 */
#include "engine/script/detail/Guard.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace engine::script::detail {

void setPendingMessage(const char* message) noexcept {
    pendingError.kind = PendingError::Message;
    try {
        pendingError.message.assign(message);
    } catch (...) {
        // Out of memory while copying: the error can still be raised, just without its text.
        pendingError.message.clear();
    }
}

const char* valueTypeName(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNONE) return "no value";
    if (Box* box = toBox(L, index)) return box->type->name.c_str();
    return luaL_typename(L, index);
}

int raisePending(lua_State* L, const CallSite& site) {
    const PendingError& e = pendingError;
    // Read before anything is pushed: a missing argument's slot is about to be filled.
    const char* got = e.kind == PendingError::Argument ? valueTypeName(L, e.index) : "";
    char shown[48];
    if (e.kind == PendingError::Argument && e.outOfRange && lua_type(L, e.index) == LUA_TNUMBER) {
        double n = lua_tonumber(L, e.index);
        // Spelled by hand because printf's text for a NaN differs between platforms.
        if (std::isnan(n)) {
            got = "nan";
        } else {
            std::snprintf(shown, sizeof shown, "%.14g", n);
            got = shown;
        }
    }
    luaL_where(L, 1);
    if (site.owner) {
        lua_pushstring(L, site.owner->name.c_str());
        lua_pushliteral(L, ".");
    } else {
        // Empty pieces for owner and dot keep the count at the five that the last lua_concat
        // joins.
        lua_pushliteral(L, "");
        lua_pushliteral(L, "");
    }
    // An accessor has the member's name as its key in slot 2; a method carries a pointer to it in
    // its first upvalue.
    if (site.accessor && lua_type(L, 2) == LUA_TSTRING) {
        lua_pushvalue(L, 2);
    } else if (!site.accessor && lua_type(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        auto* name = static_cast<const std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
        lua_pushlstring(L, name->data(), name->size());
    } else {
        lua_pushliteral(L, "?");
    }
    switch (e.kind) {
        case PendingError::Argument:
            // With base 2, slot 1 is self and slot 3 is reported as argument 2.
            if (e.index < site.base) {
                lua_pushfstring(L, ": expected %s as self, got %s (call methods with ':')", e.expected, got);
            } else if (site.accessor) {
                lua_pushfstring(L, ": expected %s, got %s", e.expected, got);
            } else {
                lua_pushfstring(L, ": argument %d expected %s, got %s", e.index - site.base + 1, e.expected,
                                got);
            }
            break;
        case PendingError::Destroyed:
            lua_pushfstring(L, ": attempt to use a destroyed %s", e.expected);
            break;
        case PendingError::Message:
            lua_pushliteral(L, ": ");
            lua_pushlstring(L, e.message.data(), e.message.size());
            // Two pieces become one here, as the final lua_concat counts the detail as one.
            lua_concat(L, 2);
            break;
    }
    lua_concat(L, 5);
    return lua_error(L);
}

}  // namespace engine::script::detail

namespace engine::script::detail {

std::string rangeText(long double lowest, long double highest) {
    char text[96];
    // Limits of 0 and 255 give "integer from 0 to 255"; %.0Lf prints no decimals.
    std::snprintf(text, sizeof text, "integer from %.0Lf to %.0Lf", lowest, highest);
    return text;
}

}  // namespace engine::script::detail

namespace engine::script::detail {

void throwTooManyArguments(int expected, int given) {
    throw ScriptError("expected " + std::to_string(expected) + " argument" + (expected == 1 ? "" : "s") +
                      ", got " + std::to_string(given));
}

}  // namespace engine::script::detail
