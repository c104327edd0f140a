#pragma once

#include <array>

#include "engine/core/Transform.h"

namespace engine {

// A transform laid out inside its parent's rectangle, as UI elements are.
// Coordinates are y-up, in the parent's local units, measured from its pivot.
//
// When its rectangle changes (a setter here, or a parent's change reaching it at a layout
// refresh), the enabled behaviours on its object hear of it through
// onRectTransformDimensionsChange.
class RectTransform : public Transform {
public:
    RectTransform() { claimKind(ComponentKind::RectTransform); }
    const char* typeName() const override { return "RectTransform"; }

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchorMin(Vec2 v) {
        anchorMin_ = v;
        applyLayout();
    }
    void setAnchorMax(Vec2 v) {
        anchorMax_ = v;
        applyLayout();
    }
    void setPivot(Vec2 v) {
        pivot_ = v;
        applyLayout();
    }
    void setSizeDelta(Vec2 v) {
        sizeDelta_ = v;
        applyLayout();
    }
    void setAnchoredPosition(Vec2 v) {
        anchoredPosition_ = v;
        applyLayout();
    }
    void setSizeWithCurrentAnchors(Vec2 size);

    // The rectangle in local coordinates (relative to the pivot).
    Rect rect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> worldCorners() const;

    // Recomputes the local position from the anchors, here and below; the UI
    // calls this when a parent's rectangle may have changed.
    void refreshLayout();

private:
    void applyLayout();
    void placeInParent();
    void noteDimensions();
    const RectTransform* rectParent() const;
    Rect parentRect() const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    Vec2 anchoredPosition_;
    Rect lastRect_{-50, -50, 100, 100};  // the rectangle the behaviours last heard of
};

template <>
inline constexpr uint8_t componentKindOf<RectTransform> = static_cast<uint8_t>(ComponentKind::RectTransform);

}  // namespace engine
