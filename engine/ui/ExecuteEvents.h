#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/World.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

namespace engine::ui {

// Delivers pointer events to the handlers of scene objects.
//
// A handler receives an event when it is a component that implements the kind's interface and,
// if it is a behaviour, is enabled on an active object. Every call goes through the engine's
// guard: a handler that throws is logged and the others still run.
namespace ExecuteEvents {

template <class Handler>
using EventFunction = void (*)(Handler&, PointerEventData&);

inline void pointerEnterHandler(IPointerEnterHandler& h, PointerEventData& d) {
    h.onPointerEnter(d);
}
inline void pointerExitHandler(IPointerExitHandler& h, PointerEventData& d) {
    h.onPointerExit(d);
}
inline void pointerDownHandler(IPointerDownHandler& h, PointerEventData& d) {
    h.onPointerDown(d);
}
inline void pointerUpHandler(IPointerUpHandler& h, PointerEventData& d) {
    h.onPointerUp(d);
}
inline void pointerClickHandler(IPointerClickHandler& h, PointerEventData& d) {
    h.onPointerClick(d);
}
inline void initializePotentialDrag(IInitializePotentialDragHandler& h, PointerEventData& d) {
    h.onInitializePotentialDrag(d);
}
inline void beginDragHandler(IBeginDragHandler& h, PointerEventData& d) {
    h.onBeginDrag(d);
}
inline void dragHandler(IDragHandler& h, PointerEventData& d) {
    h.onDrag(d);
}
inline void endDragHandler(IEndDragHandler& h, PointerEventData& d) {
    h.onEndDrag(d);
}
inline void dropHandler(IDropHandler& h, PointerEventData& d) {
    h.onDrop(d);
}
inline void scrollHandler(IScrollHandler& h, PointerEventData& d) {
    h.onScroll(d);
}

template <class Handler>
bool isReceiver(const Component& c) {
    if (!c.alive() || !dynamic_cast<const Handler*>(&c)) return false;
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return !b || b->isActiveAndEnabled();
}

// Whether the object itself has a handler of the kind.
template <class Handler>
bool canHandleEvent(const GameObject* target) {
    if (!target || !target->alive()) return false;
    for (const auto& c : target->components()) {
        if (isReceiver<Handler>(*c)) return true;
    }
    return false;
}

// The object itself or its nearest ancestor with a handler of the kind, or nullptr.
template <class Handler>
GameObject* getEventHandler(GameObject* root) {
    for (Transform* t = root && root->alive() ? root->transform() : nullptr; t; t = t->parent()) {
        if (canHandleEvent<Handler>(t->gameObject())) return t->gameObject();
    }
    return nullptr;
}

// Calls `fn` on every handler of the kind on `target` (not its parents). True when there was one.
template <class Handler>
bool execute(GameObject* target, PointerEventData& data, EventFunction<Handler> fn) {
    if (!target || !target->alive()) return false;
    // Handlers may add, remove or destroy components: take the list first.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : target->components()) {
        if (isReceiver<Handler>(*c)) receivers.emplace_back(c.get());
    }
    if (receivers.empty()) return false;
    World& world = target->world();
    World::CallScope scope(world);
    for (const auto& ref : receivers) {
        Component* c = ref.get();
        if (!c || !isReceiver<Handler>(*c)) continue;
        Handler& handler = dynamic_cast<Handler&>(*c);
        guardedCall(
            world.log(), [c] { return std::string("pointer handler of ") + c->typeName(); },
            [&] { fn(handler, data); });
    }
    return true;
}

// Executes on the first object from `root` upwards that has a handler; returns it, or nullptr.
template <class Handler>
GameObject* executeHierarchy(GameObject* root, PointerEventData& data, EventFunction<Handler> fn) {
    GameObject* handler = getEventHandler<Handler>(root);
    if (handler) execute<Handler>(handler, data, fn);
    return handler;
}

}  // namespace ExecuteEvents

}  // namespace engine::ui
