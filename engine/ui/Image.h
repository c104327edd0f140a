#pragma once

#include "engine/gfx/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RaycastFilter.h"

namespace engine::ui {

// Shows a sprite stretched over the element's rectangle, tinted by the colour; without a sprite,
// a rectangle of the colour. With preserveAspect the sprite keeps its proportions, fitted inside the
// rectangle and placed by the element's pivot.
//
// With alphaHitTestMinimumThreshold above 0 a pointer hits the image only where the sprite's alpha
// (0 to 1) is at least the threshold; outside the drawn sprite it misses. Without a sprite, or at
// 0, the whole rectangle is hit.
class Image : public Graphic, public ICanvasRaycastFilter {
public:
    const char* typeName() const override { return "Image"; }

    const SpritePtr& sprite() const { return sprite_; }
    void setSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on) { preserveAspect_ = on; }

    float alphaHitTestMinimumThreshold() const { return alphaHitThreshold_; }
    void setAlphaHitTestMinimumThreshold(float threshold) { alphaHitThreshold_ = threshold; }
    bool isRaycastLocationValid(Vec2 screenPoint, Camera* eventCamera) const override;

    // Sizes the element to the sprite's pixel size (nothing without a sprite).
    void setNativeSize();

    // The rectangle the sprite or colour fills, in local coordinates.
    Rect drawingRect() const;

    void draw(engine::GpuPainter& target, const Affine2& localToScreen) const override;

private:
    SpritePtr sprite_;
    bool preserveAspect_ = false;
    float alphaHitThreshold_ = 0;
};

}  // namespace engine::ui
