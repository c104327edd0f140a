#pragma once

#include <string>

#include "engine/core/Behaviour.h"

// Forwards the engine's named "ActionEvent" messages (such as animation events
// carrying a text) to the hub's action channel. Scene data attaches it by the type
// name "ActionEvetDispatcher" (LuaFramework::registerSceneComponents).
class ActionEvetDispatcher : public engine::Behaviour {
public:
    ActionEvetDispatcher();
    const char* typeName() const override { return "ActionEvetDispatcher"; }

    void ActionEvent(const std::string& functionParams);
};
