/*
 * Turns pointer events into script calls and, when swallowing is off, hands clicks on to another
 * object. Presses and releases go straight to callBack. A click does so too unless a double-click
 * function is set; then it is stored and a timed call to clickHandler decides whether it was
 * single. _isHasClick is true exactly while such a click is waiting.
 */
#include "shell/ui/TouchTrigger.h"

#include "engine/script/ScriptCall.h"
#include "engine/ui/ExecuteEvents.h"
#include "shell/ui/PassEvent.h"

using engine::script::ScriptFunction;
using engine::script::ScriptValue;
using engine::ui::PointerEventData;

TouchTrigger::TouchTrigger() {
    // The timer finds the method by this name, so it must match the strings given to invoke and
    // cancelInvoke.
    defineMethod("clickHandler", [this] { clickHandler(); });
}

void TouchTrigger::setLuaCallback(ScriptFunction clickCB, ScriptValue args, ScriptFunction downCB,
                                  ScriptFunction upCB) {
    _clickCB = std::move(clickCB);
    _target = std::move(args);
    _downCB = std::move(downCB);
    _upCB = std::move(upCB);
}

// This writes the same _target as setLuaCallback, so whichever setter runs last decides the
// argument of all four functions.
void TouchTrigger::setLuaDoubleClick(ScriptFunction doubleClick, ScriptValue args) {
    _doubleClick = std::move(doubleClick);
    _target = std::move(args);
}

void TouchTrigger::callBack(const ScriptFunction& callback, const PointerEventData& eventData) {
    if (!_touchEnabled || !callback.isSet()) return;
    switch (_paramStyle) {
        case 0:
            callback.call(1, _target);
            break;
        case 1:
            callback.call(1, _target, eventData.position.x, eventData.position.y);
            break;
        default:
            callback.call(1, _target, eventData);
            break;
    }
}

void TouchTrigger::OnPointerDown(PointerEventData& eventData) {
    callBack(_downCB, eventData);
}

void TouchTrigger::OnPointerUp(PointerEventData& eventData) {
    callBack(_upCB, eventData);
}

void TouchTrigger::OnPointerClick(PointerEventData& eventData) {
    if (!_touchEnabled) return;
    if (!_doubleClick.isSet()) {
        singleClick(eventData);
        return;
    }
    _lastEventData = eventData;
    if (_isHasClick) {
        // The waiting timer is stopped first, otherwise the first click would also be reported as
        // a single one.
        cancelInvoke("clickHandler");
        _isHasClick = false;
        doubleClick(eventData);
    } else {
        _isHasClick = true;
        invoke("clickHandler", doubleClickWait);
    }
}

// Runs when the wait ends without a second click, and delivers the stored first click with the
// position it had then.
void TouchTrigger::clickHandler() {
    _isHasClick = false;
    if (_lastEventData) {
        PointerEventData waiting = *_lastEventData;
        singleClick(waiting);
    }
    _lastEventData.reset();
}

void TouchTrigger::singleClick(PointerEventData& eventData) {
    callBack(_clickCB, eventData);
    passOn(eventData);
}

void TouchTrigger::doubleClick(PointerEventData& eventData) {
    callBack(_doubleClick, eventData);
    passOn(eventData);
}

// Only clicks get here. A double click is passed on once, because its first click was cancelled
// before it reached singleClick.
void TouchTrigger::passOn(PointerEventData& eventData) {
    if (_isSwallow) return;
    GameLib::ui::PassEvent<engine::ui::IPointerClickHandler>(eventData,
                                                             &engine::ui::ExecuteEvents::pointerClickHandler);
}

void TouchTrigger::OnDestory() {
    _clickCB = {};
    _doubleClick = {};
    _downCB = {};
    _upCB = {};
    _target = {};
}
