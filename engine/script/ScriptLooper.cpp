#include "engine/script/ScriptLooper.h"

#include "engine/core/Engine.h"
#include "engine/script/ScriptLog.h"
#include "engine/script/ScriptState.h"
#include "engine/script/detail/NativeMemory.h"

namespace engine::script {

namespace {
// Looper.report(message, traceback): one failure of a listener or coroutine.
int report(lua_State* L) {
    // lua_tostring gives null for a missing argument, hence the fallbacks below.
    const char* message = lua_tostring(L, 1);
    const char* traceback = lua_tostring(L, 2);
    try {
        scriptLog(ScriptLogLevel::Error, std::string("ScriptLooper: ") + (message ? message : "?"),
                  traceback ? traceback : "");
    } catch (...) {
        // Logging failed; nothing sensible is left to do from inside Lua.
    }
    return 0;
}
}  // namespace

bool ScriptLooper::bind(ScriptState& state) {
    auto frame = state.getFunction("Looper.onFrame");
    auto late = state.getFunction("Looper.onLateFrame");
    auto physics = state.getFunction("Looper.onPhysicsStep");
    // All three lookups run before this test, so each miss is logged, and a failed bind leaves the
    // earlier functions in place.
    if (!frame || !late || !physics) return false;
    state.globals().get("Looper").toTable().set("report", &report);
    frame_ = *frame;
    lateFrame_ = *late;
    physicsStep_ = *physics;
    return true;
}

void ScriptLooper::unbind() {
    frame_.release();
    lateFrame_.release();
    physicsStep_.release();
}

// Only ScriptError is caught here. The log line uses message() because what() already contains the
// traceback, which is passed separately.
template <class... A>
void ScriptLooper::pump(const ScriptFunction& function, const char* what, const A&... args) {
    if (!function.isSet()) return;  // unbound, or the state is gone
    try {
        function.call(args...);
    } catch (const ScriptError& e) {
        scriptLog(ScriptLogLevel::Error, std::string("ScriptLooper ") + what + ": " + e.message(),
                  e.traceback());
    }
}

void ScriptLooper::update() {
    Time& time = Engine::current().time();
    pump(frame_, "frame", time.deltaTime(), time.time(), time.frameCount());
}

void ScriptLooper::lateUpdate() {
    pump(lateFrame_, "late frame", Engine::current().time().deltaTime());
    if (lua_State* L = lateFrame_.ref().mainThread()) detail::payNativeMemory(L);
}

void ScriptLooper::fixedUpdate() {
    pump(physicsStep_, "physics step", Engine::current().time().fixedDeltaTime());
}

}  // namespace engine::script
