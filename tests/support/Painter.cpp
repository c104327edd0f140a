/*
 * Rasterises rectangles, textured quads and text straight into the target texture's pixel rows,
 * using a clip rectangle kept between calls. Shapes are first narrowed by spanOf to a range of
 * pixel indices within the shape, the clip and the target. Axis-aligned fills loop over that range
 * directly, while placed rectangles and images go through fillCovered, which maps pixel centres
 * back into the shape's own frame, tests them there and hands the hits to a shader.
 * withTexelShader picks that shader before the pixel loop starts. Text takes a separate path that
 * blends glyph coverage bytes at whole-pixel positions.
 */
#include "tests/support/Painter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/gfx/Blend.h"
#include "engine/gfx/Font.h"

namespace engine {

namespace {

// First pixel whose centre is at or right of `edge`, kept in a range where the int conversion is safe.
int firstCentreAtOrAfter(float edge) {
    float limit = static_cast<float>(Texture::maxSize) + 1.0f;
    // Pixel i has its centre at i + 0.5, hence the shift: edge 2.5 gives 2, whose centre lies on
    // the edge, and edge 2.6 gives ceil(2.1) = 3.
    return static_cast<int>(std::ceil(std::clamp(edge - 0.5f, -limit, limit)));
}

// A centre exactly on an edge shared by two rectangles belongs to one of them, so neighbours
// neither overlap nor leave a gap.
bool insideHalfOpen(const Rect& r, Vec2 p) {
    return p.x >= r.x && p.x < r.xMax() && p.y >= r.y && p.y < r.yMax();
}

// Axis-aligned bounds of `rect` after `map`.
Rect boundsOf(const Rect& rect, const Affine2& map) {
    // All four corners are mapped because a rotation, shear or mirroring can make any of them the
    // extreme one.
    Vec2 corners[4] = {map.apply({rect.x, rect.y}), map.apply({rect.xMax(), rect.y}),
                       map.apply({rect.x, rect.yMax()}), map.apply({rect.xMax(), rect.yMax()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool isWhole(float v) {
    // The finite test is needed because infinity equals its own floor.
    return std::isfinite(v) && v == std::floor(v);
}

// Calls `draw` with a per-pixel shader for `source`: filter chosen once, and opaque texels under a
// white tint stored without the blend arithmetic.
template <typename Draw>
void withTexelShader(const Texture& source, FilterMode filter, Color tint, Draw draw) {
    bool plain = tint == Color::white();
    if (filter == FilterMode::Point) {
        draw([&source, tint, plain](Color32& px, Vec2 uv) {
            Color32 t = source.pointTexel(uv.x, uv.y);
            if (plain && t.a == 255) {
                px = t;
            } else if (t.a != 0) {
                px = blendSourceOver(px, plain ? toUnitColor(t) : toUnitColor(t) * tint);
            }
        });
    } else if (plain) {
        draw(
            [&source](Color32& px, Vec2 uv) { px = blendSourceOver(px, source.bilinearSample(uv.x, uv.y)); });
    } else {
        draw([&source, tint](Color32& px, Vec2 uv) {
            px = blendSourceOver(px, source.bilinearSample(uv.x, uv.y) * tint);
        });
    }
}

}  // namespace

// The target is held by reference, so it must outlive the painter.
Painter::Painter(Texture& target) : target_(target) {
    resetClip();
}

void Painter::setClip(const Rect& clip) {
    clip_ = clip;
}

void Painter::resetClip() {
    clip_ = {0, 0, static_cast<float>(target_.width()), static_cast<float>(target_.height())};
}

Painter::PixelSpan Painter::spanOf(const Rect& rect) const {
    // NaN or infinite input is turned away before the int conversions, and an empty or negative
    // size gives an empty span.
    if (!rect.isFinite() || !clip_.isFinite() || rect.width <= 0 || rect.height <= 0) return {0, 0, 0, 0};
    PixelSpan s{firstCentreAtOrAfter(rect.x), firstCentreAtOrAfter(rect.y), firstCentreAtOrAfter(rect.xMax()),
                firstCentreAtOrAfter(rect.yMax())};
    // Shape and clip edges are rounded by the same rule, so intersecting the integer spans matches
    // testing centres against both. A rectangle from 0.6 to 3.4 gives pixels 1 and 2; a clip
    // ending at 2 leaves pixel 1.
    s.x0 = std::max({s.x0, firstCentreAtOrAfter(clip_.x), 0});
    s.y0 = std::max({s.y0, firstCentreAtOrAfter(clip_.y), 0});
    s.x1 = std::min({s.x1, firstCentreAtOrAfter(clip_.xMax()), target_.width()});
    s.y1 = std::min({s.y1, firstCentreAtOrAfter(clip_.yMax()), target_.height()});
    return s;
}

// Visits the pixels whose centres map into `localRect`; `shade` gets the pixel and the local point.
template <typename Shade>
void Painter::fillCovered(const Rect& localRect, const Affine2& dstToLocal, Shade shade) {
    // The inverse serves just to find which pixels to visit; a map without one has no area to
    // cover.
    std::optional<Affine2> localToDst = dstToLocal.inverse();
    if (!localToDst) return;
    PixelSpan span = spanOf(boundsOf(localRect, *localToDst));
    for (int y = span.y0; y < span.y1; ++y) {
        Color32* row = target_.row(y);
        float cy = static_cast<float>(y) + 0.5f;
        // The terms that depend on y are worked out once per row. The x terms are computed afresh
        // from cx rather than summed, so rounding error does not build up along the row.
        float baseX = dstToLocal.m01 * cy + dstToLocal.m02, baseY = dstToLocal.m11 * cy + dstToLocal.m12;
        for (int x = span.x0; x < span.x1; ++x) {
            float cx = static_cast<float>(x) + 0.5f;
            Vec2 local{dstToLocal.m00 * cx + baseX, dstToLocal.m10 * cx + baseY};
            // The bounds are larger than a rotated shape: a 10 by 10 square turned by 45 degrees
            // covers about half of its bounding box.
            if (insideHalfOpen(localRect, local)) shade(row[x], local);
        }
    }
}

void Painter::clear(Color color) {
    PixelSpan span = spanOf(clip_);
    Color32 c = Color32::from(color);
    for (int y = span.y0; y < span.y1; ++y) std::fill(target_.row(y) + span.x0, target_.row(y) + span.x1, c);
}

void Painter::fillRect(const Rect& rect, Color color) {
    PixelSpan span = spanOf(rect);
    // At full alpha, blending would give the colour itself, so the old pixels need not be read.
    if (color.a >= 1.0f) {
        Color32 c = Color32::from(color);
        for (int y = span.y0; y < span.y1; ++y)
            std::fill(target_.row(y) + span.x0, target_.row(y) + span.x1, c);
        return;
    }
    for (int y = span.y0; y < span.y1; ++y) {
        Color32* row = target_.row(y);
        for (int x = span.x0; x < span.x1; ++x) row[x] = blendSourceOver(row[x], color);
    }
}

void Painter::fillRect(const Rect& rect, const Affine2& placement, Color color) {
    // `placement` goes from local to target, while fillCovered wants the opposite direction.
    std::optional<Affine2> dstToLocal = placement.inverse();
    if (!dstToLocal) return;
    fillCovered(rect, *dstToLocal, [&](Color32& px, Vec2) { px = blendSourceOver(px, color); });
}

void Painter::drawTexture(const Texture& source, const Rect& uvRect, const Affine2& dstToUv, Color tint) {
    if (&source == &target_) {
        // Reading and writing one image would smear the result.
        Texture snapshot(source);  // NOLINT(performance-unnecessary-copy-initialization)
        // The snapshot has a different address from the target, so this call recurses just once.
        drawTexture(snapshot, uvRect, dstToUv, tint);
        return;
    }
    // The local frame here is UV space itself, so the point that passed the coverage test is also
    // the sampling point.
    withTexelShader(source, source.filterMode(), tint,
                    [&](auto shade) { fillCovered(uvRect, dstToUv, shade); });
}

void Painter::drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect, Color tint) {
    drawImage(source, sourceRect, destRect, Affine2::identity(), tint);
}

void Painter::drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect,
                        const Affine2& placement, Color tint) {
    if (destRect.width <= 0 || destRect.height <= 0) return;
    if (&source == &target_) {
        Texture snapshot(source);  // NOLINT(performance-unnecessary-copy-initialization)
        drawImage(snapshot, sourceRect, destRect, placement, tint);
        return;
    }
    std::optional<Affine2> dstToLocal = placement.inverse();
    if (!dstToLocal) return;
    // Coverage is decided in the destination rectangle's own frame, so an unrotated image covers
    // exactly the pixels that fillRect(destRect) would.
    Affine2 localToUv = Affine2::rectToRect(destRect, normalizedRect(source, sourceRect));
    // An unscaled copy shifted by whole pixels puts every centre on a texel centre, where bilinear
    // weights are 0 or 1: point sampling gives the same pixels much faster.
    bool texelAligned = placement == Affine2::identity() && sourceRect.width == destRect.width &&
                        sourceRect.height == destRect.height && isWhole(sourceRect.x - destRect.x) &&
                        isWhole(sourceRect.y - destRect.y);
    // The offset has to be whole, not the positions: with source x 0.25 and destination x 3.25,
    // target centre 4.5 reads source 1.5, a texel centre.
    FilterMode filter = texelAligned ? FilterMode::Point : source.filterMode();
    withTexelShader(source, filter, tint, [&](auto shade) {
        fillCovered(destRect, *dstToLocal,
                    [&](Color32& px, Vec2 local) { shade(px, localToUv.apply(local)); });
    });
}

void Painter::drawSprite(const Sprite& sprite, const Rect& destRect, Color tint) {
    drawImage(*sprite.texture(), sprite.rect(), destRect, tint);
}

void Painter::drawSprite(const Sprite& sprite, const Rect& destRect, const Affine2& placement, Color tint) {
    drawImage(*sprite.texture(), sprite.rect(), destRect, placement, tint);
}

void Painter::drawText(const Font& font, std::string_view utf8, Vec2 topLeft, Color color) {
    drawTextClipped(font, utf8, topLeft, color, spanOf(clip_));
}

void Painter::drawText(const Font& font, std::string_view utf8, const Rect& box, Color color) {
    // The box clips but does not wrap: the layout is given the text alone, without a width.
    drawTextClipped(font, utf8, Vec2{box.x, box.y}, color, spanOf(clip_.intersection(box)));
}

void Painter::drawTextClipped(const Font& font, std::string_view utf8, Vec2 topLeft, Color color,
                              const PixelSpan& clipSpan) {
    // Clamping would let NaN through to the int conversion below, so it is stopped here; an empty
    // span also saves the layout work.
    if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y) || clipSpan.empty()) return;
    TextLayout layout = font.layout(utf8);
    float limit = static_cast<float>(Texture::maxSize) * 2.0f;
    // Adding 0.5 and flooring rounds halves upwards on both sides of zero: 2.5 becomes 3 and -2.5
    // becomes -2.
    int originX = static_cast<int>(std::floor(std::clamp(topLeft.x, -limit, limit) + 0.5f));
    int originY = static_cast<int>(std::floor(std::clamp(topLeft.y, -limit, limit) + 0.5f));
    for (const PlacedGlyph& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        // `g.top` counts upwards from the baseline while y grows downwards, so it is subtracted:
        // origin 10, baseline 12 and top 9 put the first row at 13.
        int left = originX + placed.x + g.left, top = originY + placed.baseline - g.top;
        int x0 = std::max(left, clipSpan.x0), x1 = std::min(left + g.width, clipSpan.x1);
        int y0 = std::max(top, clipSpan.y0), y1 = std::min(top + g.height, clipSpan.y1);
        for (int y = y0; y < y1; ++y) {
            Color32* row = target_.row(y);
            // Coverage holds `g.width` bytes per row without padding. Indexing from the unclipped
            // `top` and `left` keeps a cut glyph aligned: with left -3 and the clip at 0, reading
            // starts at column 3.
            const uint8_t* coverage = g.coverage.data() + static_cast<size_t>(y - top) * g.width;
            for (int x = x0; x < x1; ++x) {
                uint8_t cover = coverage[x - left];
                if (cover == 0) continue;
                // A fresh copy per pixel keeps the alpha scaling from accumulating; coverage 51
                // with alpha 0.5 gives 0.2 * 0.5 = 0.1.
                Color c = color;
                c.a *= static_cast<float>(cover) / 255.0f;
                row[x] = blendSourceOver(row[x], c);
            }
        }
    }
}

}  // namespace engine
