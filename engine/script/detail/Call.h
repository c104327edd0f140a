#pragma once

#include "engine/script/Lua.h"

namespace engine::script {
class ScriptRef;
}

namespace engine::script::detail {

// The one way native code calls into Lua. beginCall pushes the message handler and the
// referenced value on the state's main thread; endCall runs the protected call and, on
// failure, restores the stack and throws ScriptError with message and traceback.
// Results are left above `base` for the caller, who sets the top back to `base`.
struct CallFrame {
    lua_State* L;
    int base;
};
CallFrame beginCall(const ScriptRef& function, int argumentSlots);
void endCall(const CallFrame& frame, int argumentCount, int resultCount);

// The same for a function already pushed on `L` under its arguments.
void protectedCall(lua_State* L, int argumentCount, int resultCount);

}  // namespace engine::script::detail
