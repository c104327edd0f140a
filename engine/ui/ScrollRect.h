#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

namespace engine::ui {

// A scroll view: a content rectangle that the pointer drags and the wheel scrolls inside a
// viewport (the viewport if set, else this object's own rectangle).
//
// - Movement: Unrestricted lets the content go anywhere; Clamped keeps it covering the viewport
//   (content smaller than the viewport keeps to the top and the left); Elastic lets a drag pull it
//   past the edges against a growing resistance and springs it back, taking about `elasticity`
//   seconds.
// - Inertia: after a drag the content glides on at the speed the drag had and slows down by the
//   factor decelerationRate every second (0 stops at once, 1 never slows); below one unit a
//   second it stops.
// - The wheel moves the content by scrollSensitivity units per wheel step; up shows what is above.
// - normalizedPosition is 0 to 1 on each axis: x 0 is the content's left edge at the viewport's
//   left, y 0 its bottom edge at the viewport's bottom. Content smaller than the viewport reads 0
//   or 1.
// - onValueChanged runs in the late-frame call with the normalized position whenever the content
//   moved or the viewport or the content changed size since the last frame.
// - Only the axes turned on move; the others keep their position.
// Timing follows the engine's frame time, so a manual clock drives it exactly.
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    const char* typeName() const override { return "ScrollRect"; }

    RectTransform* content() const { return content_.get(); }
    void setContent(RectTransform* content);
    RectTransform* viewport() const { return viewport_.get(); }
    void setViewport(RectTransform* viewport) { viewport_ = viewport; }
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void setVertical(bool on) { vertical_ = on; }
    MovementType movementType() const { return movementType_; }
    void setMovementType(MovementType type) { movementType_ = type; }
    float elasticity() const { return elasticity_; }
    void setElasticity(float seconds) { elasticity_ = seconds; }
    bool inertia() const { return inertia_; }
    void setInertia(bool on) { inertia_ = on; }
    float decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(float rate) { decelerationRate_ = rate < 0 ? 0 : (rate > 1 ? 1 : rate); }
    float scrollSensitivity() const { return scrollSensitivity_; }
    void setScrollSensitivity(float units) { scrollSensitivity_ = units; }

    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }
    bool isDragging() const { return dragging_; }

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float value) { setNormalizedAxis(value, 0); }
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float value) { setNormalizedAxis(value, 1); }

    // Stops any glide or spring.
    void stopMovement() { velocity_ = {}; }

    // Shared with the scripts that hold it.
    const std::shared_ptr<UIEvent<Vec2>> onValueChanged = std::make_shared<UIEvent<Vec2>>();

    void onInitializePotentialDrag(PointerEventData& eventData) override;
    void onBeginDrag(PointerEventData& eventData) override;
    void onDrag(PointerEventData& eventData) override;
    void onEndDrag(PointerEventData& eventData) override;
    void onScroll(PointerEventData& eventData) override;

protected:
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    // Axis-aligned rectangles in the viewport's local frame.
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    RectTransform* viewRect() const;
    void updateBounds();
    Bounds contentBoundsInView() const;
    // How far the content must move to respect the movement rule, once moved by `delta`.
    Vec2 calculateOffset(Vec2 delta) const;
    void setContentAnchoredPosition(Vec2 position);
    void setNormalizedAxis(float value, int axis);
    bool localCursor(const PointerEventData& eventData, Vec2& out) const;
    void updatePrevData();

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1;

    Vec2 velocity_;
    bool dragging_ = false;
    bool scrolling_ = false;
    Vec2 pointerStartLocalCursor_;
    Vec2 contentStartPosition_;
    Bounds viewBounds_, contentBounds_;
    Bounds prevViewBounds_, prevContentBounds_;
    Vec2 prevPosition_;
    bool hasPrev_ = false;
};

}  // namespace engine::ui
