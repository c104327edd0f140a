#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/Affine2.h"
#include "engine/gfx/Sprite.h"
#include "engine/gfx/Texture.h"

namespace engine {

class Font;
class GraphicsDevice;
class Material;
class Mesh;

// Draws filled rectangles, textured quads and text into the device's bound target, through the
// "UI/Default" shader: what the UI and the immediate-mode GUI are made of.
//
// It keeps the CPU painter's rules (Painter.h): coordinates are target pixels with the origin at
// the top-left and y down; a pixel is covered when its centre lies inside the primitive and the
// clip rectangle, both half-open; textured quads take the source's own filter and wrap modes;
// everything blends "source over" with straight alpha; text sits at whole pixels.
//
// Quads are gathered and drawn in as few draws as the textures and clip changes allow; what was
// gathered is drawn at flush() and when the painter goes. A painter kept from frame to frame
// keeps the room its lists grew to. Main thread.
class GpuPainter {
public:
    // Draws into the target that is bound on `device` now, of the given size.
    GpuPainter(GraphicsDevice& device, int targetWidth, int targetHeight);
    ~GpuPainter();
    GpuPainter(const GpuPainter&) = delete;
    GpuPainter& operator=(const GpuPainter&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Draws what was gathered, then paints a target of this size from here on, the clip reset.
    void setTargetSize(int targetWidth, int targetHeight);

    // The clip starts as the whole target; setClip replaces it.
    void setClip(const Rect& clip);
    void resetClip();
    Rect clip() const { return clip_; }

    // Replaces every pixel inside the clip, without blending.
    void clear(Color color);
    void fillRect(const Rect& rect, Color color);
    void fillRect(const Rect& rect, const Affine2& placement, Color color);
    void drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect,
                   Color tint = Color::white());
    void drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect,
                   const Affine2& placement, Color tint = Color::white());
    void drawSprite(const Sprite& sprite, const Rect& destRect, Color tint = Color::white());
    void drawSprite(const Sprite& sprite, const Rect& destRect, const Affine2& placement,
                    Color tint = Color::white());
    // Text whose first line box starts at `topLeft`; glyph coverage scales the colour's alpha.
    void drawText(const Font& font, std::string_view utf8, Vec2 topLeft, Color color);
    // The same, clipped to the box (and to the clip).
    void drawText(const Font& font, std::string_view utf8, const Rect& box, Color color);

    // A quad given by its corners in target pixels, in drawing order, with GPU texture coordinates
    // (v = 0 at the bottom) and a colour per corner that multiplies the texels. For meshes built
    // elsewhere (UI text): they are drawn as they are, without the painter's pixel snapping.
    struct QuadCorners {
        Vec2 position[4];
        Vec2 uv[4];
        Color color[4];
    };
    void drawQuad(const Texture& texture, const QuadCorners& quad);

    // Draws what was gathered.
    void flush();

private:
    struct Vertex {
        Vec2 position;
        Vec2 uv;
        Color color;
    };
    struct Batch {
        const Texture* texture;
        Rect clip;
        bool blend;  // false: the quads replace what is there (clear)
        size_t firstVertex, vertexCount;
    };

    // A quad with corners in order top-left, top-right, bottom-right, bottom-left of `local`,
    // mapped into target pixels by `placement`, with the CPU texture coordinates of those corners.
    void addQuad(const Texture& texture, const Rect& local, const Affine2& placement, const Rect& uv,
                 Color color, const Rect& clip, bool blend = true);
    void drawTextClipped(const Font& font, std::string_view utf8, Vec2 topLeft, Color color,
                         const Rect& clip);

    GraphicsDevice& device_;
    int width_, height_;
    Rect clip_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
};

}  // namespace engine
