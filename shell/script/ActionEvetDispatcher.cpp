/*
 * Binds the message name to a method that passes the text unchanged to the hub current at that
 * moment.
 */
#include "shell/script/ActionEvetDispatcher.h"

#include "shell/script/HostLuaDelegate.h"

ActionEvetDispatcher::ActionEvetDispatcher() {
    defineMessage("ActionEvent", [this](const std::string& text) { ActionEvent(text); });
}

void ActionEvetDispatcher::ActionEvent(const std::string& functionParams) {
    GameLib::hostLua::HostLuaDelegate::instance().setCSTOLuaActionCallBack(functionParams);
}
