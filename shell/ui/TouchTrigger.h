#pragma once

#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptValue.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

// Forwards clicks, double clicks, presses and releases on a UI object to script functions.
//
// A click waits 0.25 seconds of game time for a second one when a double-click function is set;
// two clicks inside that time make one double click. Every function gets 1 and the target, then,
// by the parameter style, nothing (0), the pointer's screen position x, y (1), or a copy of the
// pointer event (any other value). With swallowing off, clicks also go to the object below.
class TouchTrigger : public engine::Behaviour,
                     public engine::ui::IPointerClickHandler,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler {
public:
    static constexpr float doubleClickWait = 0.25f;

    TouchTrigger();
    const char* typeName() const override { return "TouchTrigger"; }

    void setLuaCallback(engine::script::ScriptFunction clickCB, engine::script::ScriptValue args,
                        engine::script::ScriptFunction downCB, engine::script::ScriptFunction upCB);
    void setLuaDoubleClick(engine::script::ScriptFunction doubleClick, engine::script::ScriptValue args);
    void setParamStyle(int v) { _paramStyle = v; }
    void setIsSwallow(bool v) { _isSwallow = v; }
    void setTouchEnabled(bool v) { _touchEnabled = v; }

    void OnPointerClick(engine::ui::PointerEventData& eventData);
    void OnPointerDown(engine::ui::PointerEventData& eventData);
    void OnPointerUp(engine::ui::PointerEventData& eventData);
    // Drops the callbacks and the target; scripts call it, the engine does not.
    virtual void OnDestory();

    // The engine's pointer handlers.
    void onPointerClick(engine::ui::PointerEventData& eventData) override { OnPointerClick(eventData); }
    void onPointerDown(engine::ui::PointerEventData& eventData) override { OnPointerDown(eventData); }
    void onPointerUp(engine::ui::PointerEventData& eventData) override { OnPointerUp(eventData); }

    bool _isHasClick = false;
    std::optional<engine::ui::PointerEventData> _lastEventData;  // a copy of the waiting click
    engine::script::ScriptFunction _doubleClick;
    engine::script::ScriptFunction _clickCB;
    engine::script::ScriptFunction _downCB;
    engine::script::ScriptFunction _upCB;
    bool _touchEnabled = true;
    engine::script::ScriptValue _target;
    int _paramStyle = 0;
    bool _isSwallow = true;

protected:
    // Calls `callback` if touches are enabled and it is set, with the arguments of the style.
    void callBack(const engine::script::ScriptFunction& callback,
                  const engine::ui::PointerEventData& eventData);

private:
    void clickHandler();
    void singleClick(engine::ui::PointerEventData& eventData);
    void doubleClick(engine::ui::PointerEventData& eventData);
    void passOn(engine::ui::PointerEventData& eventData);
};
