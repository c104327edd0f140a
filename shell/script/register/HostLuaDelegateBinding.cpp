/*
 * Gives scripts the callback hub: a constructor, the setters for its callbacks, and the shared hub
 * as a static property. The setters come in pairs, one for each direction between Lua and the
 * native side, for the frame ticks, socket events, application pause and actions. A script
 * normally reads the shared hub and sets its functions there; a hub it constructs itself becomes
 * the shared one only when assigned to that property.
 */
#include "engine/script/Binding.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerHostLuaDelegate(engine::script::ScriptState& state) {
    using GameLib::hostLua::HostLuaDelegate;
    // The strings are what scripts look up, so they must stay as spelled even if a C++ member is
    // renamed. In the property, instance() is called only for its effect of making the hub, and
    // the static pointer is then returned by copy. Assigning swaps that pointer and nothing more:
    // callbacks set on the former hub are not carried over to the new one.
    state.beginClass<HostLuaDelegate>("GameLib.hostLua.HostLuaDelegate")
        .constructor<>()
        .method<&HostLuaDelegate::setLuaToCSTickCallBack>("setLuaToCSTickCallBack")
        .method<&HostLuaDelegate::setHostToLuaTickCallBack>("setHostToLuaTickCallBack")
        .method<&HostLuaDelegate::setLuaToCSFixedCallBack>("setLuaToCSFixedCallBack")
        .method<&HostLuaDelegate::setCSTOLuaFixedCallBack>("setCSTOLuaFixedCallBack")
        .method<&HostLuaDelegate::setLuaToCSLateCallBack>("setLuaToCSLateCallBack")
        .method<&HostLuaDelegate::setCSTOLuaLateCallBack>("setCSTOLuaLateCallBack")
        .method<&HostLuaDelegate::setLuaToCSSocketStatusCallBack>("setLuaToCSSocketStatusCallBack")
        .method<&HostLuaDelegate::setCSTOLuaSocketStatusCallBack>("setCSTOLuaSocketStatusCallBack")
        .method<&HostLuaDelegate::setLuaToCSSocketReciveCallBack>("setLuaToCSSocketReciveCallBack")
        .method<&HostLuaDelegate::setCSTOLuaSocketReciveCallBack>("setCSTOLuaSocketReciveCallBack")
        .method<&HostLuaDelegate::setLuaToCSAppPauseCallBack>("setLuaToCSAppPauseCallBack")
        .method<&HostLuaDelegate::setCSTOLuaAppPauseCallBack>("setCSTOLuaAppPauseCallBack")
        .method<&HostLuaDelegate::setLuaToCSActionEventCallBack>("setLuaToCSActionEventCallBack")
        .method<&HostLuaDelegate::setCSTOLuaActionCallBack>("setCSTOLuaActionCallBack")
        // Made on first use, as the native side makes it; scripts may replace it.
        .property<[]() {
            HostLuaDelegate::instance();
            return HostLuaDelegate::initstance;
        },
                  [](std::shared_ptr<HostLuaDelegate> hub) { HostLuaDelegate::initstance = std::move(hub); }>(
            "initstance")
        .end();
}

}  // namespace LuaFramework
