/*
 * Gives scripts both directions of the platform bridge: ucall sends a coded request and returns
 * its answer, callToGame feeds text into the path that platform callbacks take.
 */
#include "engine/script/Binding.h"
#include "shell/script/register/ShellBindings.h"
#include "shell/sdk/SDKManager.h"

namespace LuaFramework {

void registerSDKManager(engine::script::ScriptState& state) {
    state.beginClass<SDKManager>("LuaFramework.SDKManager")
        .base<engine::Behaviour>()
        .method<&SDKManager::showLogEnable>("showLogEnable")
        .method<&SDKManager::ucall>("ucall")
        .method<&SDKManager::callToGame>("callToGame")
        .end();
}

}  // namespace LuaFramework
