// The event system and the scroll view, under Engine.EventSystems, Engine.Events and Engine.UI.
#include "engine/core/RectTransform.h"
#include "engine/script/Binding.h"
#include "engine/script/Callbacks.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIEvent.h"

namespace engine::script {

namespace {

using namespace engine::ui;

// A listener added from a script is found again by its Lua function.
template <class... Args>
bool sameFunction(const std::function<void(Args...)>& a, const std::function<void(Args...)>& b) {
    using Lua = detail::LuaCallback<void(Args...)>;
    // target gives a pointer only if the std::function holds exactly a LuaCallback of this
    // signature; for a native listener or an empty function it gives null.
    const Lua* la = a.template target<Lua>();
    const Lua* lb = b.template target<Lua>();
    // std::function has no equality between two objects, and AddListener(f) and RemoveListener(f)
    // each receive their own wrapper around f. Comparing the Lua functions inside makes the two
    // match. If either side is not a script callback the answer is false, so two empty functions
    // do not match either.
    return la && lb && la->function == lb->function;
}

// Binds one UIEvent type under the given name. Args fixes both what a listener receives and what
// Invoke expects: with no Args a script calls e:Invoke(), with int it calls e:Invoke(5), and each
// listener gets the 5.
template <class... Args>
void registerEvent(ScriptState& state, std::string_view name) {
    using E = UIEvent<Args...>;
    using F = std::function<void(Args...)>;
    // The builder's type depends on Args, so its member templates need the template keyword in
    // every call of this chain.
    state.beginClass<E>(name)
        .template constructor<>()
        .template method<[](E& e, F f) {
            // Calling an empty std::function throws std::bad_function_call. Refusing it here
            // reports the mistake at the line that made it and not at some later Invoke.
            if (!f) throw ScriptError("AddListener expects a function");
            e.addListener(std::move(f));
        }>("AddListener")
        .template method<[](E& e, F f) {
            // The predicate holds f by reference, which is valid only while this call runs, so
            // removeListenerIf must not store it. Listeners added by native code never match, and
            // an empty f matches nothing, so removing nil leaves the list as it was.
            e.removeListenerIf([&f](const F& g) { return sameFunction(f, g); });
        }>("RemoveListener")
        .template method<&E::removeAllListeners>("RemoveAllListeners")
        .template readonly<[](const E& e) { return static_cast<int>(e.listenerCount()); }>("listenerCount")
        .template method<[](E& e, Args... args) { e.invoke(args...); }>("Invoke")
        .end();
}

}  // namespace

// Each argument list makes a separate C++ type, so each needs a registration and a script name of
// its own. An event with another signature needs one more registerEvent line here before scripts
// can use it.
void registerEventClasses(ScriptState& state) {
    registerEvent<>(state, "Engine.Events.UIEvent");
    registerEvent<Vec2>(state, "Engine.Events.UIEventVector2");
    registerEvent<int>(state, "Engine.Events.UIEventInt");

    // A result is read only for scripts. gameObject goes through a lambda because the field is a
    // handle: get() takes the plain object pointer out of it, while the other entries bind to
    // their members directly.
    state.beginClass<RaycastResult>("Engine.EventSystems.RaycastResult")
        .readonly<[](const RaycastResult& r) { return r.gameObject.get(); }>("gameObject")
        .readonly<&RaycastResult::distance>("distance")
        .readonly<&RaycastResult::index>("index")
        .readonly<&RaycastResult::depth>("depth")
        .readonly<&RaycastResult::sortingOrder>("sortingOrder")
        .readonly<&RaycastResult::screenPosition>("screenPosition")
        .readonly<&RaycastResult::worldPosition>("worldPosition")
        .readonly<&RaycastResult::isValid>("isValid")
        .end();

    // Scripts get a copy of the event as it was when their handler ran.
    state.beginClass<PointerEventData>("Engine.EventSystems.PointerEventData")
        .constructor<>()
        .var<&PointerEventData::pointerId>("pointerId")
        .var<&PointerEventData::position>("position")
        .var<&PointerEventData::delta>("delta")
        .var<&PointerEventData::pressPosition>("pressPosition")
        .var<&PointerEventData::scrollDelta>("scrollDelta")
        .var<&PointerEventData::button>("button")
        .var<&PointerEventData::clickTime>("clickTime")
        .var<&PointerEventData::clickCount>("clickCount")
        .var<&PointerEventData::eligibleForClick>("eligibleForClick")
        .var<&PointerEventData::dragging>("dragging")
        .var<&PointerEventData::useDragThreshold>("useDragThreshold")
        .readonly<&PointerEventData::used>("used")
        .method<&PointerEventData::use>("Use")
        .readonly<[](const PointerEventData& d) { return d.pointerEnter.get(); }>("pointerEnter")
        .readonly<[](const PointerEventData& d) { return d.pointerPress.get(); }>("pointerPress")
        .readonly<[](const PointerEventData& d) { return d.lastPress.get(); }>("lastPress")
        .readonly<[](const PointerEventData& d) { return d.rawPointerPress.get(); }>("rawPointerPress")
        .readonly<[](const PointerEventData& d) { return d.pointerDrag.get(); }>("pointerDrag")
        .readonly<&PointerEventData::pointerCurrentRaycast>("pointerCurrentRaycast")
        .readonly<&PointerEventData::pointerPressRaycast>("pointerPressRaycast")
        .readonly<&PointerEventData::isPointerMoving>("IsPointerMoving")
        .readonly<&PointerEventData::isScrolling>("IsScrolling")
        .end();

    // GetCurrent asks EventSystem itself for the active instance. IsPointerOverGameObject is bound
    // as two lambdas, since the native name is overloaded: one form takes no argument, the other a
    // pointer id.
    state.beginClass<EventSystem>("Engine.EventSystems.EventSystem")
        .base<Behaviour>()
        .staticMethod<[]() { return EventSystem::current(); }>("GetCurrent")
        .property<&EventSystem::pixelDragThreshold, &EventSystem::setPixelDragThreshold>("pixelDragThreshold")
        .method<[](const EventSystem& s) { return s.isPointerOverGameObject(); },
                [](const EventSystem& s, int id) { return s.isPointerOverGameObject(id); }>(
            "IsPointerOverGameObject")
        .method<[](const EventSystem& s, const PointerEventData& d) {
            // The native raycastAll fills a vector passed by reference. The binding supplies an
            // empty one and returns it, so a script gets the hits as a result, in the order
            // raycastAll left them, and an empty list if it added none.
            std::vector<RaycastResult> hits;
            s.raycastAll(d, hits);
            return hits;
        }>("RaycastAll")
        .end();

    state.beginClass<GraphicRaycaster>("Engine.UI.GraphicRaycaster")
        .base<Behaviour>()
        .property<&GraphicRaycaster::ignoreReversedGraphics, &GraphicRaycaster::setIgnoreReversedGraphics>(
            "ignoreReversedGraphics")
        .end();

    // The mask adds no members of its own. Registering it still gives the type a script name and
    // the members it inherits from Behaviour.
    state.beginClass<RectMask2D>("Engine.UI.RectMask2D").base<Behaviour>().end();

    // Properties are bound to getter and setter pairs, so a write from a script takes the same
    // path as one from native code that calls the setter. The scroll position can be set for both
    // axes at once through normalizedPosition or for one axis through the two properties after it.
    // onValueChanged has no setter: a script can reach the event but cannot assign another in its
    // place.
    state.beginClass<ScrollRect>("Engine.UI.ScrollRect")
        .base<Behaviour>()
        .property<&ScrollRect::content, &ScrollRect::setContent>("content")
        .property<&ScrollRect::viewport, &ScrollRect::setViewport>("viewport")
        .property<&ScrollRect::horizontal, &ScrollRect::setHorizontal>("horizontal")
        .property<&ScrollRect::vertical, &ScrollRect::setVertical>("vertical")
        .property<&ScrollRect::movementType, &ScrollRect::setMovementType>("movementType")
        .property<&ScrollRect::elasticity, &ScrollRect::setElasticity>("elasticity")
        .property<&ScrollRect::inertia, &ScrollRect::setInertia>("inertia")
        .property<&ScrollRect::decelerationRate, &ScrollRect::setDecelerationRate>("decelerationRate")
        .property<&ScrollRect::scrollSensitivity, &ScrollRect::setScrollSensitivity>("scrollSensitivity")
        .property<&ScrollRect::velocity, &ScrollRect::setVelocity>("velocity")
        .property<&ScrollRect::normalizedPosition, &ScrollRect::setNormalizedPosition>("normalizedPosition")
        .property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::setHorizontalNormalizedPosition>(
            "horizontalNormalizedPosition")
        .property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::setVerticalNormalizedPosition>(
            "verticalNormalizedPosition")
        .readonly<[](const ScrollRect& s) { return s.onValueChanged; }>("onValueChanged")
        .method<&ScrollRect::stopMovement>("StopMovement")
        .end();
}

}  // namespace engine::script
