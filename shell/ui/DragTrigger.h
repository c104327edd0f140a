/*
 * Adds drag handling to the base trigger: the event system calls the lower-case handlers, these
 * forward to the public methods, and those hand the event and one stored script function to the
 * base's callBack. The functions are stored together by the long setLuaCallback and dropped in
 * OnDestory.
 */
#pragma once

#include "engine/ui/EventHandlers.h"
#include "shell/ui/TouchTrigger.h"

// A TouchTrigger that also forwards the begin, the moves and the end of a drag to scripts, with
// the same arguments.
class DragTrigger : public TouchTrigger,
                    public engine::ui::IBeginDragHandler,
                    public engine::ui::IDragHandler,
                    public engine::ui::IEndDragHandler {
public:
    const char* typeName() const override { return "DragTrigger"; }

    // Declaring this overload hides the base's setLuaCallback by C++ name lookup, so the using
    // line below is needed to keep the base's forms callable on this class.
    void setLuaCallback(engine::script::ScriptFunction clickCB, engine::script::ScriptValue args,
                        engine::script::ScriptFunction downCB, engine::script::ScriptFunction upCB,
                        engine::script::ScriptFunction beginDragCB, engine::script::ScriptFunction dragCB,
                        engine::script::ScriptFunction endDragCB);
    using TouchTrigger::setLuaCallback;

    void OnBeginDrag(engine::ui::PointerEventData& eventData) { callBack(_beginDragCB, eventData); }
    void OnDrag(engine::ui::PointerEventData& eventData) { callBack(_dragCB, eventData); }
    void OnEndDrag(engine::ui::PointerEventData& eventData) { callBack(_endDragCB, eventData); }
    void OnDestory() override;

    void onBeginDrag(engine::ui::PointerEventData& eventData) override { OnBeginDrag(eventData); }
    void onDrag(engine::ui::PointerEventData& eventData) override { OnDrag(eventData); }
    void onEndDrag(engine::ui::PointerEventData& eventData) override { OnEndDrag(eventData); }

    engine::script::ScriptFunction _beginDragCB;
    engine::script::ScriptFunction _dragCB;
    engine::script::ScriptFunction _endDragCB;
};
