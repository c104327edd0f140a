#include "engine/ui/Image.h"

#include "engine/core/RectTransform.h"
#include "engine/gfx/GpuPainter.h"

namespace engine::ui {

void Image::setNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_ || !rt) return;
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
    if (spriteAspect > r.width / r.height) {
        float h = r.width / spriteAspect;
        return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
    }
    float w = r.height * spriteAspect;
    return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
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
