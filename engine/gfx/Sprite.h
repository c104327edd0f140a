#pragma once

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"

namespace engine {

// A rectangle of a shared texture, drawn as one image.
// `rect` is in texture pixels, in the texture's own frame (origin at the top-left, y down).
// `pivot` is normalized within the rectangle in that same frame: (0, 0) is its top-left corner,
// (1, 1) its bottom-right, (0.5, 0.5) its centre.
class Sprite : public Asset {
public:
    const char* typeName() const override { return "Sprite"; }

    // Throws std::invalid_argument for a null texture or a rectangle that is empty or not inside it.
    Sprite(TexturePtr texture, Rect rect, Vec2 pivot = {0.5f, 0.5f}, std::string name = {});
    // The whole texture.
    explicit Sprite(const TexturePtr& texture, Vec2 pivot = {0.5f, 0.5f}, std::string name = {});

    const TexturePtr& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 pivot) { pivot_ = pivot; }
    // How many texture pixels make one unit of the world when the sprite is drawn in a scene.
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Throws std::invalid_argument unless it is finite and above zero.
    void setPixelsPerUnit(float pixels);

    // The rectangle in normalized texture coordinates.
    Rect uvRect() const;

private:
    TexturePtr texture_;
    Rect rect_;
    Vec2 pivot_;
    float pixelsPerUnit_ = 100;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
