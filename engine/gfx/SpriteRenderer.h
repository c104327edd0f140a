#pragma once

#include "engine/core/Math.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Sprite.h"

namespace engine {

// Draws a sprite as one quad in its object's xy plane, facing -z: its rectangle of the texture,
// `pixelsPerUnit` texture pixels to a unit, placed so that the pivot sits at the object's origin.
// `color` tints it (through the vertex colours); flipX and flipY mirror it about the pivot.
// Without a material of its own it draws with a shared "Sprites/Default" material. Sprites of
// one texture and one material next to each other in the draw order share a draw.
class SpriteRenderer : public Renderer {
public:
    const char* typeName() const override { return "SpriteRenderer"; }

    SpritePtr sprite;
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;

    Bounds localBounds() const override;
    int submeshCount() const override { return sprite ? 1 : 0; }
    void drawSubmesh(const Matrix4x4& localToWorld, Material* material, int submesh) const override;
    const Texture* quadTexture() const override { return sprite ? sprite->texture().get() : nullptr; }
    void appendQuad(const Matrix4x4& localToWorld, QuadVertex* out) const override;
    void drawQuads(const StreamedQuads& quads, Material* material) const override;

protected:
    void awake() override;

private:
    // The quad in its object's space, (x, y) its bottom-left corner, mirrored as the flips say.
    Rect localRect() const;
};

}  // namespace engine
