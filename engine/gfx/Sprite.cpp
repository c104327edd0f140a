/*
 * Ties a sprite's rectangle to its texture when the sprite is built and turns it into normalized
 * coordinates on request. Both constructors end in the same checks, so uvRect can use the texture
 * and divide by its size without testing either again.
 */
#include "engine/gfx/Sprite.h"

#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

void checkTexture(const TexturePtr& texture) {
    if (!texture) throw std::invalid_argument("sprite needs a texture");
}

// Tests for null itself, because the delegating constructor evaluates this argument before the
// other constructor's own check can run.
Rect wholeTexture(const TexturePtr& texture) {
    checkTexture(texture);
    return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

}  // namespace

Sprite::Sprite(TexturePtr texture, Rect rect, Vec2 pivot, std::string name)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot) {
    checkTexture(texture_);
    setName(std::move(name));
    // Phrased as what must hold: a NaN in any field makes a comparison false, so it is rejected
    // too.
    bool inside = rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
                  rect.xMax() <= static_cast<float>(texture_->width()) &&
                  rect.yMax() <= static_cast<float>(texture_->height());
    if (!inside) {
        throw std::invalid_argument(
            "sprite rectangle (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
            std::to_string(rect.width) + ", " + std::to_string(rect.height) + ") is not inside the " +
            std::to_string(texture_->width()) + "x" + std::to_string(texture_->height()) + " texture '" +
            texture_->name() + "'");
    }
}

Sprite::Sprite(const TexturePtr& texture, Vec2 pivot, std::string name)
    : Sprite(texture, wholeTexture(texture), pivot, std::move(name)) {}

void Sprite::setPixelsPerUnit(float pixels) {
    if (!(std::isfinite(pixels) && pixels > 0))
        throw std::invalid_argument("pixels per unit must be above zero, not " + std::to_string(pixels));
    pixelsPerUnit_ = pixels;
}

// A 32-pixel-wide rectangle at x = 64 in a 256-pixel-wide texture gives x = 0.25 and width =
// 0.125.
Rect Sprite::uvRect() const {
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace engine
