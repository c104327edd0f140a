/*
 * Opens the Lua runtime manager to scripts: starting and closing it, running text or files,
 * calling a function by name, and collecting garbage. Calls by name pass through a small wrapper
 * that makes the argument array optional.
 */
#include "engine/script/Binding.h"
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

// Scripts may leave out the argument array.
LuaManager::Results callFunction(LuaManager& manager, const std::string& funcName,
                                 std::optional<std::vector<engine::script::ScriptValue>> args) {
    // Both branches give a new vector, either a copy of the array passed in or an empty one, so a
    // missing array means a call with no arguments.
    return manager.CallFunction(funcName, args ? *args : std::vector<engine::script::ScriptValue>{});
}

}  // namespace

void registerLuaManager(engine::script::ScriptState& state) {
    state.beginClass<LuaManager>("LuaFramework.LuaManager")
        .base<engine::Behaviour>()
        .method<&LuaManager::InitStart>("InitStart")
        .method<&LuaManager::LuaDoString>("LuaDoString")
        .method<&LuaManager::DoFile>("DoFile")
        .method<&callFunction>("CallFunction")
        .method<&LuaManager::LuaGC>("LuaGC")
        .method<&LuaManager::showFPS>("showFPS")
        .method<&LuaManager::Close>("Close")
        .var<&LuaManager::instance>("instance")
        .end();
}

}  // namespace LuaFramework
