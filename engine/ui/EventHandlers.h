#pragma once

namespace engine::ui {

struct PointerEventData;

// The pointer handler kinds. A component takes part by deriving from the interfaces it handles;
// the event system calls them on enabled behaviours of active objects only.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void onPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void onPointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void onPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void onPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void onPointerClick(PointerEventData& eventData) = 0;
};

// Told at the press, before any drag starts, by the object that would receive the drag.
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void onInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void onBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void onDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void onEndDrag(PointerEventData& eventData) = 0;
};

// Told when a drag ends over an object.
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void onDrop(PointerEventData& eventData) = 0;
};

class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void onScroll(PointerEventData& eventData) = 0;
};

}  // namespace engine::ui
