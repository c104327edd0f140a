/*
 * Registers three touch components: one that answers whether a raycast location is valid, one for
 * clicks and presses, and one that adds dragging to the second. Scripts hand in their functions
 * through the setters, and the pointer handlers are bound as well, so a script can call them
 * directly.
 */
#include "engine/gfx/Camera.h"
#include "engine/script/Binding.h"
#include "engine/ui/PointerEventData.h"
#include "shell/script/register/ShellBindings.h"
#include "shell/ui/DragTrigger.h"
#include "shell/ui/TouchIgnore.h"
#include "shell/ui/TouchTrigger.h"

namespace LuaFramework {

using engine::script::ScriptFunction;
using engine::script::ScriptValue;

void registerTouchTriggers(engine::script::ScriptState& state) {
    state.beginClass<TouchIgnore>("TouchIgnore")
        .base<engine::Behaviour>()
        .method<&TouchIgnore::IsRaycastLocationValid>("IsRaycastLocationValid")
        .end();

    // Comes before DragTrigger, which names this class as its base.
    state.beginClass<TouchTrigger>("TouchTrigger")
        .base<engine::Behaviour>()
        .method<&TouchTrigger::setLuaCallback>("setLuaCallback")
        .method<&TouchTrigger::setLuaDoubleClick>("setLuaDoubleClick")
        .method<&TouchTrigger::setParamStyle>("setParamStyle")
        .method<&TouchTrigger::setIsSwallow>("setIsSwallow")
        .method<&TouchTrigger::setTouchEnabled>("setTouchEnabled")
        .method<&TouchTrigger::OnPointerClick>("OnPointerClick")
        .method<&TouchTrigger::OnPointerDown>("OnPointerDown")
        .method<&TouchTrigger::OnPointerUp>("OnPointerUp")
        .method<&TouchTrigger::OnDestory>("OnDestory")
        .end();

    // The cast picks one overload of setLuaCallback, since a bare member pointer would be
    // ambiguous. The chosen one takes a function, the target value and then five more functions,
    // so the order of arguments matters: the target is always second. If the signature changes in
    // DragTrigger, the cast must change with it.
    state.beginClass<DragTrigger>("DragTrigger")
        .base<TouchTrigger>()
        // Trailing functions left out are none, as with the base's four.
        .method<static_cast<void (DragTrigger::*)(ScriptFunction, ScriptValue, ScriptFunction, ScriptFunction,
                                                  ScriptFunction, ScriptFunction, ScriptFunction)>(
            &DragTrigger::setLuaCallback)>("setLuaCallback")
        .method<&DragTrigger::OnBeginDrag>("OnBeginDrag")
        .method<&DragTrigger::OnDrag>("OnDrag")
        .method<&DragTrigger::OnEndDrag>("OnEndDrag")
        .method<&DragTrigger::OnDestory>("OnDestory")
        .end();
}

}  // namespace LuaFramework
