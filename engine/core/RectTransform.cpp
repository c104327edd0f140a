/*
 * Computes a rectangle and local position from the parent's rectangle and the anchors, pivot, size
 * delta and offset. applyLayout() does so at once, and a changed rectangle marks the child
 * elements. layOutChanged() later follows those marks downwards, while refreshLayout() visits the
 * whole tree below regardless of marks.
 */
#include "engine/core/RectTransform.h"

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/World.h"

namespace engine {

// A parent that is a plain Transform counts as none.
RectTransform* RectTransform::rectParent() const {
    Transform* p = parent();
    return p ? GameObject::as<RectTransform>(p) : nullptr;
}

Rect RectTransform::parentRect() const {
    const RectTransform* p = rectParent();
    return p ? p->rect() : Rect{};
}

// With a parent 200 wide, anchors 0 to 1, a size delta of -20 and pivot 0.5, the width is 200 * 1
// - 20 = 180 and x is -90.
Rect RectTransform::rect() const {
    Rect pr = parentRect();
    float w = pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    float h = pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

// Solves rect() for the size delta: for a width of 150 in a parent 200 wide with anchors 0.25 to
// 0.75, the delta is 150 - 100 = 50.
void RectTransform::setSizeWithCurrentAnchors(Vec2 size) {
    Rect pr = parentRect();
    sizeDelta_ = {size.x - pr.width * (anchorMax_.x - anchorMin_.x),
                  size.y - pr.height * (anchorMax_.y - anchorMin_.y)};
    applyLayout();
}

namespace {
uint64_t layouts = 0;
}  // namespace

uint64_t RectTransform::layoutCount() {
    return layouts;
}

void RectTransform::applyLayout() {
    ++layouts;
    placeInParent();
    noteDimensions();
}

void RectTransform::setLayoutDirty() {
    needsLayout_ = true;
    markAbove();
}

// Ancestors up to the first marked one: a marked element's ancestors are marked.
void RectTransform::markAbove() {
    for (RectTransform* p = rectParent(); p && !p->belowNeedsLayout_; p = p->rectParent()) {
        p->belowNeedsLayout_ = true;
    }
}

void RectTransform::markChildren() {
    bool any = false;
    for (Transform* c : children()) {
        if (auto* rt = GameObject::as<RectTransform>(c)) {
            rt->needsLayout_ = true;
            any = true;
        }
    }
    // If the flag is set already, the ancestors are marked too.
    if (!any || belowNeedsLayout_) return;
    belowNeedsLayout_ = true;
    markAbove();
}

void RectTransform::noteDimensions() {
    Rect now = rect();
    if (now == lastRect_) return;
    // Stored before the calls, so a handler that lays this element out again to the same rectangle
    // stops at the comparison above.
    lastRect_ = now;
    markChildren();  // their rectangles and places follow this one
    GameObject* go = gameObject();
    if (!go) return;
    // Collected first, since a handler may change the component list; a reference that has become
    // null is skipped below.
    std::vector<Ref<Behaviour>> told;
    for (const auto& c : go->components()) {
        auto* b = GameObject::as<Behaviour>(c.get());
        if (b && b->alive() && b->isActiveAndEnabled()) told.emplace_back(b);
    }
    if (told.empty()) return;
    World& world = go->world();
    World::CallScope scope(world);
    for (const auto& ref : told) {
        Behaviour* b = ref.get();
        if (!b) continue;
        guardedCall(
            world.log(), [b] { return std::string("onRectTransformDimensionsChange of ") + b->typeName(); },
            [b] { b->onRectTransformDimensionsChange(); });
    }
}

// With a parent 200 wide and pivot 0.5, pr.x is -100; both anchors at 1 and an offset of -10 give
// -100 + 200 - 10 = 90.
void RectTransform::placeInParent() {
    if (!rectParent()) return;
    Rect pr = parentRect();
    float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    Vec3 p = localPosition();
    setLocalPosition(
        {pr.x + pr.width * ax + anchoredPosition_.x, pr.y + pr.height * ay + anchoredPosition_.y, p.z});
}

void RectTransform::refreshLayout() {
    needsLayout_ = false;
    applyLayout();
    // Drops the mark applyLayout() may just have set, as the loop visits every child anyway.
    belowNeedsLayout_ = false;
    for (Transform* c : children()) {
        if (auto* rt = GameObject::as<RectTransform>(c)) rt->refreshLayout();
    }
}

// Lays itself out first, because that may mark children for the descent below. Each flag is
// cleared before its work, so a mark made meanwhile stays for the next pass.
void RectTransform::layOutChanged() {
    if (needsLayout_) {
        needsLayout_ = false;
        applyLayout();
    }
    if (!belowNeedsLayout_) return;
    belowNeedsLayout_ = false;
    // By index: a layout call may add children.
    const auto& below = children();
    for (size_t i = 0; i < below.size(); ++i) {
        if (auto* rt = GameObject::as<RectTransform>(below[i])) rt->layOutChanged();
    }
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
    Rect r = rect();
    return {transformPoint({r.x, r.y, 0}), transformPoint({r.x, r.yMax(), 0}),
            transformPoint({r.xMax(), r.yMax(), 0}), transformPoint({r.xMax(), r.y, 0})};
}

}  // namespace engine
