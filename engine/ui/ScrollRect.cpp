/*
 * Moves a content rectangle inside a view in answer to drags and the wheel, and keeps it gliding
 * or springing between events. Pointer handlers set the content's anchored position at once and
 * leave their mark in the velocity and the dragging and scrolling flags; the late update reads
 * those, advances the motion by one frame and reports changes. Edge decisions rest on two cached
 * boxes in the view's local frame, so updateBounds has to run before calculateOffset or any
 * normalized value is worked out. The late update also compares against the values stored at the
 * last reported change.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScreenPoint.h"

namespace engine::ui {

namespace {

float& axisOf(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
// Takes temporaries such as the result of size(), which the reference-returning overload cannot
// bind to.
float axisOf(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// Compares squared length, so the tolerance is 0.00001 units of distance.
bool nearlyEqual(Vec2 a, Vec2 b) {
    Vec2 d = a - b;
    return d.x * d.x + d.y * d.y < 1e-10f;
}

// The pull of a drag past the edge: grows with the overshoot but never beyond the view's size.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // With a view of 200, an overshoot of 100 gives (1 - 1 / 1.275) * 200, about 43; however far
    // the overshoot goes, the result stays below 200.
    float pull = (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize;
    return overStretching < 0 ? -pull : pull;
}

// A critically damped spring towards `target`, reaching it in about `smoothTime` seconds.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the elasticity is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) by a rational polynomial, which stays between 0 and 1 for positive x,
    // so a long frame cannot make the spring blow up. From 100 towards 0 at rest, with smoothTime
    // 0.1 and dt 0.05, x is 1, decay about 0.368 and the result about 73.7.
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never past the target.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

void ScrollRect::setContent(RectTransform* content) {
    // Dropping the baseline makes the next late update record the new content first, so the swap
    // itself is neither reported as a change nor taken for drag speed.
    content_ = content;
    hasPrev_ = false;
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.get()) return v;
    return gameObject() ? gameObject()->rectTransform() : nullptr;
}

ScrollRect::Bounds ScrollRect::contentBoundsInView() const {
    RectTransform* view = viewRect();
    RectTransform* content = content_.get();
    if (!view || !content) return {};
    // Starts inside out, so the first corner replaces both ends. All four corners are needed
    // because turned content gets the box around it.
    Bounds b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
             {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    for (Vec3 corner : content->worldCorners()) {
        Vec3 p = view->inverseTransformPoint(corner);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

void ScrollRect::updateBounds() {
    RectTransform* view = viewRect();
    // Without a view the boxes keep their last values.
    if (!view) return;
    Rect r = view->rect();
    viewBounds_ = {{r.x, r.y}, {r.xMax(), r.yMax()}};
    contentBounds_ = contentBoundsInView();
    RectTransform* content = content_.get();
    if (!content) return;
    // Content smaller than the view counts as the view's size, grown away from its pivot.
    Vec2 size = contentBounds_.size();
    // Example: content from 0 to 40 in a view from 0 to 100 with pivot x 0 has an excess of 60.
    // The centre moves from 20 to 50 and the box becomes 0 to 100, so the left edge stays put.
    // After this the box is at least as large as the view.
    Vec2 centre = (contentBounds_.min + contentBounds_.max) * 0.5f;
    Vec2 excess = viewBounds_.size() - size;
    Vec2 pivot = content->pivot();
    if (excess.x > 0) {
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    if (excess.y > 0) {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

Vec2 ScrollRect::calculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType_ == MovementType::Unrestricted) return offset;
    Vec2 min = contentBounds_.min + delta, max = contentBounds_.max + delta;
    // Content that cannot fill the view keeps to the left and to the top.
    if (horizontal_) {
        // A negative minOffset means a gap at the left, a positive maxOffset a gap at the right.
        // For a view from 0 to 100, content from 20 to 220 gives -20, and content from -150 to 50
        // gives 50. The 0.001 margin keeps rounding errors from counting as gaps.
        float minOffset = viewBounds_.min.x - min.x, maxOffset = viewBounds_.max.x - max.x;
        if (minOffset < -0.001f) {
            offset.x = minOffset;
        } else if (maxOffset > 0.001f) {
            offset.x = maxOffset;
        }
    }
    if (vertical_) {
        float minOffset = viewBounds_.min.y - min.y, maxOffset = viewBounds_.max.y - max.y;
        if (maxOffset > 0.001f) {
            offset.y = maxOffset;
        } else if (minOffset < -0.001f) {
            offset.y = minOffset;
        }
    }
    return offset;
}

void ScrollRect::setContentAnchoredPosition(Vec2 position) {
    RectTransform* content = content_.get();
    if (!content) return;
    Vec2 now = content->anchoredPosition();
    if (!horizontal_) position.x = now.x;
    if (!vertical_) position.y = now.y;
    // The bounds are refreshed with the move because the late update compares them afterwards to
    // decide whether to notify.
    if (position != now) {
        content->setAnchoredPosition(position);
        updateBounds();
    }
}

bool ScrollRect::localCursor(const PointerEventData& eventData, Vec2& out) const {
    RectTransform* view = viewRect();
    if (!view) return false;
    // Measured in the view's frame, not the content's: the content moves with the drag, so a
    // cursor measured there would shift with every correction.
    auto p = screenPointToLocalPoint(*view, eventData.position, eventData.pressEventCamera());
    if (!p) return false;
    out = *p;
    return true;
}

void ScrollRect::onInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left) return;
    // A press catches gliding content even if no drag follows.
    velocity_ = {};
}

void ScrollRect::onBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
    updateBounds();
    // The flag is raised only once both start positions can be stored, since onDrag measures from
    // them.
    if (!localCursor(eventData, pointerStartLocalCursor_)) return;
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& eventData) {
    if (!dragging_ || eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() ||
        !content_) {
        return;
    }
    Vec2 cursor;
    if (!localCursor(eventData, cursor)) return;
    updateBounds();
    // Computed from the start of the drag rather than from the last event, so errors do not add up
    // and the rubber pull sees the full overshoot.
    Vec2 position = contentStartPosition_ + (cursor - pointerStartLocalCursor_);
    Vec2 offset = calculateOffset(position - content_->anchoredPosition());
    // Adding the offset puts the content exactly on the edge, which is where Clamped stops;
    // Elastic then lets it out again by the reduced amount. Pulled 100 past the edge of a 200
    // view, the content ends about 43 past it.
    position = position + offset;
    if (movementType_ == MovementType::Elastic) {
        if (offset.x != 0) position.x -= rubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= rubberDelta(offset.y, viewBounds_.size().y);
    }
    setContentAnchoredPosition(position);
}

void ScrollRect::onEndDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left) return;
    // The velocity is left alone, as the glide starts from it.
    dragging_ = false;
}

void ScrollRect::onScroll(PointerEventData& eventData) {
    if (!isActiveAndEnabled() || !content_) return;
    updateBounds();
    // Wheel up (y > 0) shows what is above: the content moves down.
    Vec2 delta{eventData.scrollDelta.x, -eventData.scrollDelta.y};
    // A single axis takes whichever wheel axis moved more.
    if (vertical_ && !horizontal_) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Lasts until the end of the next late update, where it softens the spring.
    if (eventData.isScrolling()) scrolling_ = true;
    Vec2 position = content_->anchoredPosition() + delta * scrollSensitivity_;
    if (movementType_ == MovementType::Clamped)
        position = position + calculateOffset(position - content_->anchoredPosition());
    setContentAnchoredPosition(position);
}

void ScrollRect::onEnable() {
    // Taking a baseline here keeps changes made while disabled from being reported as movement.
    updateBounds();
    updatePrevData();
}

void ScrollRect::onDisable() {
    dragging_ = false;
    scrolling_ = false;
    velocity_ = {};
}

void ScrollRect::updatePrevData() {
    prevPosition_ = content_ ? content_->anchoredPosition() : Vec2{};
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    hasPrev_ = content_.get() != nullptr;
}

void ScrollRect::lateUpdate() {
    RectTransform* content = content_.get();
    if (!content) return;
    if (!hasPrev_) {
        updateBounds();
        updatePrevData();
    }
    updateBounds();
    const float dt = engine().time().unscaledDeltaTime();
    Vec2 offset = calculateOffset({});
    // A zero dt skips both motion and the speed estimate, which divides by it. While dragging, the
    // pointer alone places the content.
    if (dt > 0 && !dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 position = content->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            // A reference, so the spring and the decay write straight back into velocity_.
            float& v = axisOf(velocity_, axis);
            if (movementType_ == MovementType::Elastic && axisOf(offset, axis) != 0) {
                float now = axisOf(content->anchoredPosition(), axis);
                // The spring is three times slower in a frame with wheel input, so it fights the
                // wheel less.
                float smoothTime = scrolling_ ? elasticity_ * 3 : elasticity_;
                axisOf(position, axis) = smoothDamp(now, now + axisOf(offset, axis), v, smoothTime, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia_) {
                // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a
                // speed of 1000 is 135 after one second, however the second is divided. The
                // cut-off below ends a tail that would otherwise only approach zero.
                v *= std::pow(decelerationRate_, dt);
                if (std::fabs(v) < 1) v = 0;
                axisOf(position, axis) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType_ == MovementType::Clamped) {
            // Corrects the glide before it is applied, so the content never shows past an edge.
            position = position + calculateOffset(position - content->anchoredPosition());
        }
        setContentAnchoredPosition(position);
    }
    if (dt > 0 && dragging_ && inertia_) {
        // The glide after the drag takes the drag's recent speed.
        Vec2 newVelocity = (content->anchoredPosition() - prevPosition_) * (1 / dt);
        // At dt 0.02 a fifth of the difference is taken; from 0.1 up the new speed replaces the
        // old. Holding still before letting go therefore bleeds the speed away. This has to
        // precede updatePrevData, which overwrites the previous position.
        float t = std::min(1.0f, dt * 10);
        velocity_ = velocity_ + (newVelocity - velocity_) * t;
    }
    if (!nearlyEqual(viewBounds_.min, prevViewBounds_.min) ||
        !nearlyEqual(viewBounds_.max, prevViewBounds_.max) ||
        !nearlyEqual(contentBounds_.min, prevContentBounds_.min) ||
        !nearlyEqual(contentBounds_.max, prevContentBounds_.max) ||
        !nearlyEqual(content->anchoredPosition(), prevPosition_)) {
        // Stored before the listeners run, so a move made by one of them differs from the baseline
        // and is reported next frame.
        updatePrevData();
        onValueChanged->invoke(normalizedPosition());
    }
    scrolling_ = false;
}

float ScrollRect::horizontalNormalizedPosition() const {
    // Only the cached boxes change, so the getter is const to its callers.
    auto* self = const_cast<ScrollRect*>(this);
    self->updateBounds();
    float hidden = contentBounds_.size().x - viewBounds_.size().x;
    if (hidden <= 0.0001f) return viewBounds_.min.x > contentBounds_.min.x + 0.0001f ? 1.0f : 0.0f;
    // A view from 0 to 100 over content from -50 to 250 hides 200 and reads 50 / 200 = 0.25. The
    // result is not clamped: content pulled past an edge reads below 0 or above 1.
    return (viewBounds_.min.x - contentBounds_.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() const {
    auto* self = const_cast<ScrollRect*>(this);
    self->updateBounds();
    float hidden = contentBounds_.size().y - viewBounds_.size().y;
    if (hidden <= 0.0001f) return viewBounds_.min.y > contentBounds_.min.y + 0.0001f ? 1.0f : 0.0f;
    return (viewBounds_.min.y - contentBounds_.min.y) / hidden;
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
    setNormalizedAxis(p.x, 0);
    setNormalizedAxis(p.y, 1);
}

void ScrollRect::setNormalizedAxis(float value, int axis) {
    RectTransform* content = content_.get();
    RectTransform* view = viewRect();
    if (!content || !view || !std::isfinite(value)) return;
    updateBounds();
    float hidden = axisOf(contentBounds_.size(), axis) - axisOf(viewBounds_.size(), axis);
    // The inverse of the getters: 0.25 with 200 hidden and the view starting at 0 wants the
    // content's edge at -50.
    float wantedMin = axisOf(viewBounds_.min, axis) - value * hidden;
    float shift = wantedMin - axisOf(contentBounds_.min, axis);
    if (std::fabs(shift) <= 0.01f) return;
    // The shift is in the view's frame; the anchored position is in the content's parent's.
    Vec3 inView = axis == 0 ? Vec3{shift, 0, 0} : Vec3{0, shift, 0};
    Vec3 inParent = inView;
    if (Transform* parent = content->parent()) {
        // Subtracting the transformed origin cancels the translation and leaves the shift turned
        // and scaled into the parent's frame.
        inParent = parent->inverseTransformPoint(view->transformPoint(inView)) -
                   parent->inverseTransformPoint(view->transformPoint({0, 0, 0}));
    }
    Vec2 anchored = content->anchoredPosition();
    axisOf(anchored, axis) += axis == 0 ? inParent.x : inParent.y;
    content->setAnchoredPosition(anchored);
    // Otherwise a running glide would carry the content away from the position just set.
    axisOf(velocity_, axis) = 0;
    updateBounds();
}

}  // namespace engine::ui
