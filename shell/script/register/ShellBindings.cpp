/*
 * Calls the registration functions one after another on the same script state, global classes
 * first, then the module tables, and last the class placed in the engine's own table. Declaring a
 * registration function in the header is not enough: until it is called here, this route does not
 * register its classes.
 */
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerShellClasses(engine::script::ScriptState& state) {
    // Global classes.
    registerTouchTriggers(state);
    registerBaseWebLoader(state);
    registerFileLoader(state);
    registerDriver(state);
    registerRenderFeatures(state);
    registerVolumeComponents(state);
    // LuaFramework
    registerBootClasses(state);
    registerLuaBehaviour(state);
    registerLuaManager(state);
    registerSDKManager(state);
    // GameLib.socket
    registerSocketNative(state);
    registerByteArray(state);
    // GameLib.hostLua
    registerHostLuaDelegate(state);
    // GameLib.ui
    registerUIScroll(state);
    registerLinkImageText(state);
    // GameLib.encrypt
    registerEncrypt(state);
    // Game.Scene
    registerGameScene(state);
    // The engine's tables.
    registerClickArea(state);
}

}  // namespace LuaFramework
