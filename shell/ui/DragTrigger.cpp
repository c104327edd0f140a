/*
 * Holds three drag callbacks beside those of TouchTrigger: setLuaCallback passes its first four
 * arguments to the base and stores the rest, and OnDestory runs the base's cleanup, then empties
 * the three.
 */
#include "shell/ui/DragTrigger.h"

using engine::script::ScriptFunction;
using engine::script::ScriptValue;

void DragTrigger::setLuaCallback(ScriptFunction clickCB, ScriptValue args, ScriptFunction downCB,
                                 ScriptFunction upCB, ScriptFunction beginDragCB, ScriptFunction dragCB,
                                 ScriptFunction endDragCB) {
    TouchTrigger::setLuaCallback(std::move(clickCB), std::move(args), std::move(downCB), std::move(upCB));
    _beginDragCB = std::move(beginDragCB);
    _dragCB = std::move(dragCB);
    _endDragCB = std::move(endDragCB);
}

void DragTrigger::OnDestory() {
    TouchTrigger::OnDestory();
    _beginDragCB = {};
    _dragCB = {};
    _endDragCB = {};
}
