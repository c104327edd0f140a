#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/gfx/Affine2.h"
#include "engine/gfx/Sprite.h"
#include "engine/gfx/Texture.h"

namespace engine {

class Font;

// Draws into a texture on the CPU: filled rectangles, textured quads and text, each blended
// "source over" with straight alpha (see Blend.h).
//
// Pixel rule, for every primitive: destination pixel (x, y) is touched exactly when its centre
// (x + 0.5, y + 0.5) lies inside the primitive and inside the clip rectangle, both taken as half-open
// ([x, xMax) x [y, yMax)). A textured quad maps that centre through its destination-to-UV transform
// and samples the source there with the source's own filter and wrap modes (Texture::sample), then
// multiplies by the tint. With Bilinear filtering, samples near a sub-rectangle's edge blend in the
// texels just outside it, as GPUs do.
//
// Coordinates are target pixels, origin at the top-left, y down.
class Painter {
public:
    explicit Painter(Texture& target);

    Texture& target() { return target_; }

    // The clip starts as the whole target; setClip intersects nothing, it replaces the clip.
    void setClip(const Rect& clip);
    void resetClip();
    Rect clip() const { return clip_; }

    // Replaces every pixel inside the clip, without blending.
    void clear(Color color);
    void fillRect(const Rect& rect, Color color);
    // `rect` in a local frame that `placement` maps into target pixels (rotation, scale, shear).
    void fillRect(const Rect& rect, const Affine2& placement, Color color);

    // The general textured quad: covers the pixels whose centres map into `uvRect` under `dstToUv`
    // (target pixels -> normalized source coordinates). A non-invertible map draws nothing.
    void drawTexture(const Texture& source, const Rect& uvRect, const Affine2& dstToUv,
                     Color tint = Color::white());
    // `sourceRect` (source pixels) stretched onto `destRect` (target pixels).
    void drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect,
                   Color tint = Color::white());
    // As above with `destRect` in a local frame that `placement` maps into target pixels.
    void drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect,
                   const Affine2& placement, Color tint = Color::white());
    void drawSprite(const Sprite& sprite, const Rect& destRect, Color tint = Color::white());
    void drawSprite(const Sprite& sprite, const Rect& destRect, const Affine2& placement,
                    Color tint = Color::white());

    // Text whose first line box starts at `topLeft` (its baseline sits one ascender lower); glyph
    // coverage scales the colour's alpha. Positions are rounded to whole pixels.
    void drawText(const Font& font, std::string_view utf8, Vec2 topLeft, Color color);
    // The same, starting at the box's top-left corner and clipped to the box (and to the clip).
    void drawText(const Font& font, std::string_view utf8, const Rect& box, Color color);

private:
    struct PixelSpan {
        int x0, y0, x1, y1;  // half-open
        bool empty() const { return x0 >= x1 || y0 >= y1; }
    };
    PixelSpan spanOf(const Rect& rect) const;
    template <typename Shade>
    void fillCovered(const Rect& localRect, const Affine2& dstToLocal, Shade shade);
    void drawTextClipped(const Font& font, std::string_view utf8, Vec2 topLeft, Color color,
                         const PixelSpan& clipSpan);

    Texture& target_;
    Rect clip_;
};

}  // namespace engine
