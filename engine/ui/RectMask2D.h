#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/RaycastFilter.h"

namespace engine::ui {

// Clips everything below its object (its own graphics too) to its rectangle on screen, and
// makes pointers outside that rectangle miss them. A turned rectangle clips to the screen box
// around it. Masks inside masks clip to the overlap.
class RectMask2D : public Behaviour, public ICanvasRaycastFilter {
public:
    RectMask2D() { claimKind(ComponentKind::RectMask); }
    const char* typeName() const override { return "RectMask2D"; }

    // The clipping box in screen pixels (origin top-left); empty when not on a canvas.
    Rect screenRect() const;

    bool isRaycastLocationValid(Vec2 screenPoint, Camera* eventCamera) const override;
};

}  // namespace engine::ui

template <>
inline constexpr uint8_t engine::componentKindOf<engine::ui::RectMask2D> =
    static_cast<uint8_t>(engine::ComponentKind::RectMask);
