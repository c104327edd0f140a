/*
 * Turns the frame's mouse or touch input into pointer events: enter, exit, down, up, click, drag,
 * drop and scroll. process() picks touches or the mouse, refreshes the stored data of each pointer
 * concerned, raycasts to find the object under it, and then handles press and release, hover and
 * drag in that order. The data persists between frames, since clicks, drags and hover all compare
 * the present with what was recorded earlier. Handlers run in the middle of this, so a
 * releaseAll() they cause is put off until process() has finished.
 */
#include "engine/ui/PointerInputModule.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace engine::ui {

namespace {

// Finds the nearest object that is an ancestor of both, where an object counts as its own
// ancestor: for a parent and its child it returns the parent. Null when either is null or they
// share no ancestor.
GameObject* commonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* ta = a->transform(); ta; ta = ta->parent()) {
        for (Transform* tb = b->transform(); tb; tb = tb->parent()) {
            if (ta == tb) return ta->gameObject();
        }
    }
    return nullptr;
}

// Indexed by the input's button number, which is also subtracted from kMouseLeftId to get the
// pointer id: button 2 is Middle with id -3.
constexpr PointerEventData::InputButton mouseButtons[] = {PointerEventData::InputButton::Left,
                                                          PointerEventData::InputButton::Right,
                                                          PointerEventData::InputButton::Middle};

}  // namespace

PointerInputModule::PointerInputModule(EventSystem& system) : system_(system) {}

PointerInputModule::~PointerInputModule() = default;

PointerEventData* PointerInputModule::pointerData(int pointerId) {
    for (auto& p : pointers_) {
        if (p->pointerId == pointerId) return p.get();
    }
    return nullptr;
}

const PointerEventData* PointerInputModule::pointerData(int pointerId) const {
    return const_cast<PointerInputModule*>(this)->pointerData(pointerId);
}

PointerEventData& PointerInputModule::pointer(int pointerId, bool& created) {
    created = false;
    if (PointerEventData* p = pointerData(pointerId)) return *p;
    created = true;
    // Allocated separately so that references to a pointer stay valid when the list grows;
    // processMouse() holds the left pointer while it adds the others.
    auto data = std::make_unique<PointerEventData>();
    data->pointerId = pointerId;
    pointers_.push_back(std::move(data));
    return *pointers_.back();
}

void PointerInputModule::raycast(PointerEventData& data) {
    system_.raycastAll(data, hits_);
    data.pointerCurrentRaycast.clear();
    for (const auto& hit : hits_) {
        // Hits without an object are passed over, so the first one that has an object becomes the
        // current hit. If none does, the result stays cleared.
        if (hit.gameObject) {
            data.pointerCurrentRaycast = hit;
            break;
        }
    }
    hits_.clear();
}

void PointerInputModule::process() {
    Input& input = system_.engine().input();
    // Handlers called from here may ask for releaseAll(), which would destroy the pointer data
    // still in use. The flag makes it wait until the loops are done.
    processing_ = true;
    if (input.touchCount() > 0) {
        processTouches(input);
    } else {
        processMouse(input);
    }
    processing_ = false;
    if (releaseAfterProcessing_) {
        releaseAfterProcessing_ = false;
        releaseAll();
    }
}

void PointerInputModule::processTouches(Input& input) {
    for (const Touch& touch : input.touches()) {
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        bool created = false;
        PointerEventData& data = pointer(touch.fingerId, created);
        data.reset();
        // The data may be left from an earlier finger with this id. If that one lifted at x = 300
        // and the new one lands at x = 100, subtracting would report a false move of -200.
        if (created || pressed) {
            data.position = touch.position;
            data.delta = {};
        } else {
            data.delta = touch.position - data.position;
            data.position = touch.position;
        }
        data.button = PointerEventData::InputButton::Left;
        data.scrollDelta = {};
        raycast(data);
        processPress(data, pressed, released, true);
        if (released) continue;  // its data stays for the next finger of that id: taps count up
        processMove(data);
        processDrag(data);
    }
}

void PointerInputModule::processMouse(Input& input) {
    Vec2 at = input.mousePosition();
    Vec2 wheel = input.mouseScrollDelta();
    // Until the mouse gives some sign of itself, a position of (0, 0) is not taken for a pointer
    // in the corner, so nothing there gets hover events.
    if (!mouseSeen_) {
        bool anyButton = false;
        for (int b = 0; b < 3; ++b)
            anyButton = anyButton || input.getMouseButton(b) || input.getMouseButtonUp(b);
        mouseSeen_ = at.x != 0 || at.y != 0 || anyButton || wheel.x != 0 || wheel.y != 0;
        if (!mouseSeen_) return;
    }
    bool created = false;
    PointerEventData& left = pointer(PointerEventData::kMouseLeftId, created);
    left.reset();
    left.delta = created ? Vec2{} : at - left.position;
    left.position = at;
    left.scrollDelta = wheel;
    left.button = PointerEventData::InputButton::Left;
    raycast(left);
    // The other buttons share the left button's pointer, each with its own press and drag.
    for (int b = 1; b < 3; ++b) {
        bool fresh = false;
        PointerEventData& other = pointer(PointerEventData::kMouseLeftId - b, fresh);
        other.reset();
        other.delta = left.delta;
        other.position = left.position;
        other.scrollDelta = {};
        other.button = mouseButtons[b];
        other.pointerCurrentRaycast = left.pointerCurrentRaycast;
    }
    for (int b = 0; b < 3; ++b) {
        PointerEventData* data = pointerData(PointerEventData::kMouseLeftId - b);
        if (!data) continue;
        // The press comes before the drag because it chooses pointerDrag and zeroes the delta,
        // which keeps a drag from starting in the frame of the press.
        processPress(*data, input.getMouseButtonDown(b), input.getMouseButtonUp(b), false);
        if (b == 0) processMove(*data);
        processDrag(*data);
    }
    if (left.isScrolling()) {
        GameObject* over = left.pointerCurrentRaycast.gameObject.get();
        ExecuteEvents::executeHierarchy<IScrollHandler>(over, left, &ExecuteEvents::scrollHandler);
    }
}

void PointerInputModule::processPress(PointerEventData& data, bool pressed, bool released, bool isTouch) {
    GameObject* over = data.pointerCurrentRaycast.gameObject.get();
    // Press goes first, so a tap that begins and ends within one frame still makes a click.
    if (pressed) press(data, over);
    if (released) release(data, over, isTouch);
}

void PointerInputModule::setPointerPress(PointerEventData& data, GameObject* pressed) {
    // On release the pressed object moves to lastPress, where the next press finds it to count a
    // double click. Setting the same value again returns early, so it does not overwrite
    // lastPress.
    if (data.pointerPress.get() == pressed) return;
    data.lastPress = data.pointerPress;
    data.pointerPress = pressed;
}

void PointerInputModule::press(PointerEventData& data, GameObject* over) {
    data.eligibleForClick = true;
    data.delta = {};
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    if (data.pointerEnter.get() != over) exitAndEnter(data, over);

    GameObject* pressed =
        ExecuteEvents::executeHierarchy<IPointerDownHandler>(over, data, &ExecuteEvents::pointerDownHandler);
    GameObject* click = ExecuteEvents::getEventHandler<IPointerClickHandler>(over);
    // An object that handles clicks but not pointer-down still counts as pressed.
    if (!pressed) pressed = click;

    const double now = system_.engine().time().time();
    // Must run before setPointerPress(), which replaces lastPress. Two quick presses on one object
    // give counts 1 and 2; another object or a longer gap starts again at 1.
    if (pressed && data.lastPress.get() == pressed && now - data.clickTime < doubleClickTime) {
        ++data.clickCount;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    setPointerPress(data, pressed);
    data.rawPointerPress = over;
    data.pointerClick = click;

    data.pointerDrag = ExecuteEvents::getEventHandler<IDragHandler>(over);
    if (data.pointerDrag) {
        ExecuteEvents::execute<IInitializePotentialDragHandler>(data.pointerDrag.get(), data,
                                                                &ExecuteEvents::initializePotentialDrag);
    }
}

void PointerInputModule::release(PointerEventData& data, GameObject* over, bool isTouch) {
    ExecuteEvents::execute<IPointerUpHandler>(data.pointerPress.get(), data,
                                              &ExecuteEvents::pointerUpHandler);
    GameObject* clickHere = ExecuteEvents::getEventHandler<IPointerClickHandler>(over);
    // The click goes out only if the click handler found at the press is also the one found under
    // the pointer now. Sliding between two children of one button therefore still clicks it.
    if (data.eligibleForClick && data.pointerClick && data.pointerClick.get() == clickHere) {
        ExecuteEvents::execute<IPointerClickHandler>(clickHere, data, &ExecuteEvents::pointerClickHandler);
    }
    if (data.pointerDrag && data.dragging) {
        // The drop is sent while dragging and pointerDrag are still set, and before the dragged
        // object hears that its drag has ended.
        ExecuteEvents::executeHierarchy<IDropHandler>(over, data, &ExecuteEvents::dropHandler);
    }
    data.eligibleForClick = false;
    setPointerPress(data, nullptr);
    data.rawPointerPress = nullptr;
    data.pointerClick = nullptr;
    if (data.pointerDrag && data.dragging) {
        ExecuteEvents::execute<IEndDragHandler>(data.pointerDrag.get(), data, &ExecuteEvents::endDragHandler);
    }
    data.dragging = false;
    data.pointerDrag = nullptr;
    // A lifted finger hovers over nothing, whereas the mouse stays and may now be over something
    // else.
    if (isTouch) {
        exitAndEnter(data, nullptr);
    } else if (data.pointerEnter.get() != over) {
        exitAndEnter(data, nullptr);
        exitAndEnter(data, over);
    }
}

void PointerInputModule::processMove(PointerEventData& data) {
    exitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
}

bool PointerInputModule::shouldStartDrag(const PointerEventData& data) const {
    if (!data.useDragThreshold) return true;
    Vec2 d = data.pressPosition - data.position;
    float threshold = static_cast<float>(system_.pixelDragThreshold());
    // Measured from the press position, so slow movement adds up over frames. Squares avoid a
    // root: with a threshold of 10, a move of (6, 8) gives 100 against 100 and starts the drag.
    return d.x * d.x + d.y * d.y >= threshold * threshold;
}

void PointerInputModule::processDrag(PointerEventData& data) {
    if (!data.isPointerMoving() || !data.pointerDrag) return;
    if (!data.dragging && shouldStartDrag(data)) {
        ExecuteEvents::execute<IBeginDragHandler>(data.pointerDrag.get(), data,
                                                  &ExecuteEvents::beginDragHandler);
        data.dragging = true;
    }
    if (!data.dragging) return;
    // A drag taken by another object, such as a parent of the pressed one, ends the press: it gets
    // its pointer-up now and the release will not click. When one object is both, the press is
    // kept and a release over it can still click.
    if (data.pointerPress.get() != data.pointerDrag.get()) {
        ExecuteEvents::execute<IPointerUpHandler>(data.pointerPress.get(), data,
                                                  &ExecuteEvents::pointerUpHandler);
        data.eligibleForClick = false;
        setPointerPress(data, nullptr);
        data.rawPointerPress = nullptr;
    }
    ExecuteEvents::execute<IDragHandler>(data.pointerDrag.get(), data, &ExecuteEvents::dragHandler);
}

void PointerInputModule::exitAndEnter(PointerEventData& data, GameObject* newEnter) {
    // With no old or no new object there is no shared ancestor to stop at, so everything recorded
    // as hovered is told to exit. The list is moved out first, so that handlers cannot change it
    // during the loop.
    if (!newEnter || !data.pointerEnter) {
        auto hovered = std::move(data.hovered);
        data.hovered.clear();
        for (auto& h : hovered)
            ExecuteEvents::execute<IPointerExitHandler>(h.get(), data, &ExecuteEvents::pointerExitHandler);
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter.get() == newEnter) return;
    // Objects from the common root upwards stay hovered and hear nothing. Moving from A to B
    // inside one panel exits A and enters B; moving from a child to its parent only exits the
    // child.
    GameObject* root = commonRoot(data.pointerEnter.get(), newEnter);
    if (GameObject* old = data.pointerEnter.get()) {
        for (Transform* t = old->transform(); t; t = t->parent()) {
            if (root && root->transform() == t) break;
            ExecuteEvents::execute<IPointerExitHandler>(t->gameObject(), data,
                                                        &ExecuteEvents::pointerExitHandler);
            Ref<GameObject> gone(t->gameObject());
            std::erase(data.hovered, gone);
        }
    }
    // Set before the enter handlers run, so they already see the new object in the data.
    data.pointerEnter = newEnter;
    for (Transform* t = newEnter->transform(); t && t->gameObject() != root; t = t->parent()) {
        ExecuteEvents::execute<IPointerEnterHandler>(t->gameObject(), data,
                                                     &ExecuteEvents::pointerEnterHandler);
        data.hovered.emplace_back(t->gameObject());
    }
}

void PointerInputModule::releaseAll() {
    if (processing_) {
        releaseAfterProcessing_ = true;
        return;
    }
    // Running drags are ended and hovered objects exited, but no click or drop is sent. Dropping
    // the data also forgets lastPress, so click counts begin anew.
    for (auto& p : pointers_) {
        PointerEventData& data = *p;
        if (data.pointerDrag && data.dragging) {
            ExecuteEvents::execute<IEndDragHandler>(data.pointerDrag.get(), data,
                                                    &ExecuteEvents::endDragHandler);
        }
        exitAndEnter(data, nullptr);
    }
    pointers_.clear();
}

}  // namespace engine::ui
