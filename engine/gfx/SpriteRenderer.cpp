#include "engine/gfx/SpriteRenderer.h"

#include <utility>

#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/ShaderLibrary.h"

namespace engine {

namespace {

// One material for every sprite renderer without its own, so that they can share draws; found
// again when the engine's shader library is another one.
std::shared_ptr<Material> defaultMaterial() {
    static std::shared_ptr<Material> material;
    static uint64_t library = 0;
    ShaderLibrary& current = ShaderLibrary::current();
    if (!material || library != current.serial()) {
        library = current.serial();
        material = std::make_shared<Material>(current.find("Sprites/Default"));
        material->setName("Sprites-Default");
    }
    return material;
}

}  // namespace

void SpriteRenderer::awake() {
    if (materials().empty()) setSharedMaterial(defaultMaterial());
}

Rect SpriteRenderer::localRect() const {
    if (!sprite) return {};
    const Rect& r = sprite->rect();
    const Vec2 pivot = sprite->pivot();  // from the top-left, y down
    const float ppu = sprite->pixelsPerUnit();
    const float w = r.width / ppu, h = r.height / ppu;
    float left = -pivot.x * w, right = (1 - pivot.x) * w;
    float bottom = -(1 - pivot.y) * h, top = pivot.y * h;
    if (flipX) left = -std::exchange(right, -left);
    if (flipY) bottom = -std::exchange(top, -bottom);
    return {left, bottom, right - left, top - bottom};
}

Bounds SpriteRenderer::localBounds() const {
    const Rect r = localRect();
    return Bounds::fromMinMax({r.x, r.y, 0}, {r.xMax(), r.yMax(), 0});
}

void SpriteRenderer::appendQuad(const Matrix4x4& localToWorld, QuadVertex* out) const {
    const Rect r = localRect();
    const Texture& texture = *sprite->texture();
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    const Rect& pixels = sprite->rect();
    // Texture coordinates have v = 0 at the image's bottom row; the rectangle counts from its top.
    float u0 = pixels.x / tw, u1 = pixels.xMax() / tw;
    float v0 = 1 - pixels.yMax() / th, v1 = 1 - pixels.y / th;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    const Color32 tint = Color32::from(color);
    const Vec3 normal = localToWorld.multiplyVector({0, 0, -1});
    const float* m = localToWorld.m.data();
    if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1) {
        // An affine matrix: the sums multiplyPoint makes, in its order, less the z terms and the divide.
        auto at = [m](float x, float y) -> Vec3 {
            return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14]};
        };
        const float right = r.xMax(), top = r.yMax();
        *out++ = {at(r.x, r.y), normal, {u0, v0}, tint};
        *out++ = {at(r.x, top), normal, {u0, v1}, tint};
        *out++ = {at(right, top), normal, {u1, v1}, tint};
        *out = {at(right, r.y), normal, {u1, v0}, tint};
        return;
    }
    const struct {
        Vec3 position;
        Vec2 uv;
    } corners[4] = {{{r.x, r.y, 0}, {u0, v0}},
                    {{r.x, r.yMax(), 0}, {u0, v1}},
                    {{r.xMax(), r.yMax(), 0}, {u1, v1}},
                    {{r.xMax(), r.y, 0}, {u1, v0}}};
    for (const auto& c : corners) *out++ = {localToWorld.multiplyPoint(c.position), normal, c.uv, tint};
}

void SpriteRenderer::drawQuads(const StreamedQuads& quads, Material* material) const {
    static const int mainTex = shaderPropertyId("_MainTex");
    static ShaderPropertyBlock texture;  // the sprite's texture over the material's
    texture.setTexture(mainTex, sprite->texture());
    Graphics::drawQuads(quads, material, &texture);
    texture.setTexture(mainTex, nullptr);  // holds no texture between draws
}

void SpriteRenderer::drawSubmesh(const Matrix4x4& localToWorld, Material* material, int /*submesh*/) const {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!sprite || !device) return;
    QuadVertex quad[4];
    appendQuad(localToWorld, quad);
    drawQuads(device->writeQuads(quad, 1), material);
}

}  // namespace engine
