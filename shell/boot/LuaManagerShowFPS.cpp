// LuaManager.showFPS reaches Driver, which belongs to the boot above the script host;
// so this one member of the runtime manager is built with the boot.
#include "engine/core/GameObject.h"
#include "shell/boot/Driver.h"
#include "shell/script/LuaManager.h"

namespace LuaFramework {

void LuaManager::showFPS(bool isShow) {
    if (Driver* driver = getComponent<Driver>()) driver->isShowFPS = isShow;
}

}  // namespace LuaFramework
