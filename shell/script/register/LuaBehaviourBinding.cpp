/*
 * Registers LuaBehaviour as a component on the engine's Behaviour; no constructor is bound, so
 * scripts get one through the static Create.
 */
#include "engine/core/GameObject.h"
#include "engine/script/Binding.h"
#include "shell/script/LuaBehaviour.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerLuaBehaviour(engine::script::ScriptState& state) {
    state.beginClass<LuaBehaviour>("LuaFramework.LuaBehaviour")
        .base<engine::Behaviour>()
        .staticMethod<&LuaBehaviour::Create>("Create")
        .end();
}

}  // namespace LuaFramework
