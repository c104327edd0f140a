#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Transform.h"

namespace engine {

// A transform laid out inside its parent's rectangle, as UI elements are.
// Coordinates are y-up, in the parent's local units, measured from its pivot.
//
// When its rectangle changes (a setter here, or a parent's change reaching it at a layout
// refresh), the enabled behaviours on its object hear of it through
// onRectTransformDimensionsChange.
//
// A setter lays the element out at once; what depends on it (its children, when its rectangle
// changed) is marked, as is an element that gets a new parent or becomes active, and the next
// layOutChanged() from above lays out only what was marked.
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

    // Recomputes the local position from the anchors, here and below.
    void refreshLayout();
    // The same for the marked elements only, here and below; nothing when nothing changed.
    void layOutChanged();
    // Marks this element for the next layOutChanged from above.
    void setLayoutDirty();

    // How many times any element has been laid out, in this process (for tests).
    static uint64_t layoutCount();

private:
    void applyLayout();
    void markChildren();
    void markAbove();
    void placeInParent();
    void noteDimensions();
    RectTransform* rectParent() const;
    Rect parentRect() const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    Vec2 anchoredPosition_;
    Rect lastRect_{-50, -50, 100, 100};  // the rectangle the behaviours last heard of
    bool needsLayout_ = true;            // its placement may be stale
    bool belowNeedsLayout_ = false;      // some element below is marked
};

template <>
inline constexpr uint8_t componentKindOf<RectTransform> = static_cast<uint8_t>(ComponentKind::RectTransform);

}  // namespace engine
