/*
 * Places a sprite within its element and tests pointer hits against the sprite's alpha.
 * drawingRect() gives the one rectangle that both draw() and isRaycastLocationValid() use, so the
 * hit test follows the fitted sprite and not the whole element.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/RectTransform.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/ui/ScreenPoint.h"

namespace engine::ui {

void Image::setNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_ || !rt) return;
    // With both anchors at one point the size delta is the size itself, not an addition to the
    // span between them.
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta({sprite_->rect().width, sprite_->rect().height});
}

Rect Image::drawingRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    if (!preserveAspect_ || !sprite_ || r.width <= 0 || r.height <= 0) return r;
    float spriteAspect = sprite_->rect().width / sprite_->rect().height;
    Vec2 pivot = rt->pivot();
    // A 200x100 sprite in a 100x100 element gets height 50; with pivot.y 0.5 it starts at r.y +
    // 25.
    if (spriteAspect > r.width / r.height) {
        float h = r.width / spriteAspect;
        return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
    }
    float w = r.height * spriteAspect;
    return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

bool Image::isRaycastLocationValid(Vec2 screenPoint, Camera* eventCamera) const {
    // The negated test also lets a NaN threshold hit everywhere.
    if (!(alphaHitThreshold_ > 0)) return true;
    if (alphaHitThreshold_ > 1) return false;
    if (!sprite_ || !transform()) return true;
    auto local = screenPointToLocalPoint(*transform(), screenPoint, eventCamera);
    Rect r = drawingRect();
    if (!local || !r.contains(*local)) return false;
    // Sprite rows run downward from the top of the drawn rectangle.
    const Rect& s = sprite_->rect();
    const Texture& texture = *sprite_->texture();
    float fx = (local->x - r.x) / r.width, fy = (r.yMax() - local->y) / r.height;
    // At the right or bottom edge the index may come out one past the texture; the clamp keeps the
    // read inside.
    int x = std::clamp(static_cast<int>(s.x + fx * s.width), 0, texture.width() - 1);
    int y = std::clamp(static_cast<int>(s.y + fy * s.height), 0, texture.height() - 1);
    // At a threshold of 0.5, alpha 128 hits and 127 misses.
    return static_cast<float>(texture.getPixel(x, y).a) / 255.0f >= alphaHitThreshold_;
}

void Image::draw(engine::GpuPainter& target, const Affine2& localToScreen) const {
    Rect r = drawingRect();
    if (r.width <= 0 || r.height <= 0 || color().a <= 0) return;
    Affine2 placement = flippedFrame(localToScreen);
    if (sprite_) {
        target.drawSprite(*sprite_, flipped(r), placement, color());
    } else {
        target.fillRect(flipped(r), placement, color());
    }
}

}  // namespace engine::ui
