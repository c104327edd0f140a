#pragma once

#include <cxxabi.h>

#include <exception>
#include <string>

#include "engine/script/Lua.h"
#include "engine/script/ScriptError.h"
#include "engine/script/detail/ArgumentError.h"
#include "engine/script/detail/Box.h"
#include "engine/script/detail/Call.h"

namespace engine::script::detail {

// Where a bound function sits, for wording its errors.
struct CallSite {
    const TypeInfo* owner;  // the class; nullptr for free functions
    int base;               // stack index of the first argument the script passed
    bool accessor;          // a property accessor: the member name is the key at index 2,
                            // otherwise it is the closure's first upvalue
};

// An error caught at the boundary, kept until the catch block is left.
struct PendingError {
    enum Kind { Argument, Destroyed, Message } kind = Message;
    int index = 0;
    const char* expected = nullptr;
    bool outOfRange = false;
    std::string message;
};
inline thread_local PendingError pendingError;

// Words the pending error and raises it as a Lua error. Never returns.
int raisePending(lua_State* L, const CallSite& site);
void setPendingMessage(const char* message) noexcept;

// The boundary every bound function runs behind. A C++ exception never crosses into
// Lua: it is caught here, the destructors of the body have run by the time the catch
// block is left, and only then is the Lua error raised (PUC Lua longjmps).
template <class Body>
int guarded(lua_State* L, const CallSite& site, Body&& body) {
    {
        try {
#ifdef NDEBUG
            return body(L);
#else
            // A bound function leaves its arguments and exactly its results.
            const int entryTop = lua_gettop(L);
            int results = body(L);
            checkBalance(L, "bound function", entryTop + results);
            return results;
#endif
        } catch (const ArgumentError& e) {
            pendingError.kind = PendingError::Argument;
            pendingError.index = e.index;
            pendingError.expected = e.expected;
            pendingError.outOfRange = e.outOfRange;
        } catch (const DestroyedError& e) {
            pendingError.kind = PendingError::Destroyed;
            pendingError.expected = e.className;
        } catch (const ScriptError& e) {
            setPendingMessage(e.message().c_str());
        } catch (const std::exception& e) {
            setPendingMessage(e.what());
        } catch (...) {
            // LuaJIT raises its errors as foreign exceptions; they must pass on.
            if (!abi::__cxa_current_exception_type()) throw;
            setPendingMessage("unknown C++ exception");
        }
    }
    return raisePending(L, site);
}

// The error of a call with more arguments than the function takes; out of line, so
// that its wording stays off the path of every call.
[[noreturn, gnu::cold]] void throwTooManyArguments(int expected, int given);

// Type name for messages: the class of our boxes, "no value" past the top.
const char* valueTypeName(lua_State* L, int index);

}  // namespace engine::script::detail
