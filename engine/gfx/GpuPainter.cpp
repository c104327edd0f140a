/*
 * Gathers quads in a CPU vertex list with a parallel list of batches, and turns them into GPU
 * draws only in flush(). Fills, images and text all end in addQuad(), while drawQuad() appends
 * ready-made corners; both open a new batch when the texture, clip or blending differs from the
 * last batch, so quads keep their submission order. flush() uploads every vertex at once into a
 * stream shared by all painters, then draws batch by batch. Batches hold plain texture pointers,
 * so a texture must live until the flush. flush() binds no target itself: the intended one must be
 * bound when it runs.
 */
#include "engine/gfx/GpuPainter.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Engine.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/BuiltinTextures.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/ShaderVariant.h"

namespace engine {

namespace {

// The static keeps the texture alive and gives every fill the same address, which is what lets
// neighbouring fills with the same clip join one batch.
const Texture& white() {
    static std::shared_ptr<Texture> texture = builtinTexture("white");
    return *texture;
}

// The GPU side of every painter of a device: one vertex buffer that each flush refills, an index
// buffer of quads that only grows, and the "UI/Default" material they draw with.
struct QuadStream {
    uint64_t generation = 0;
    GLuint vao = 0, vertices = 0, indices = 0;
    size_t quadCapacity = 0;
    std::shared_ptr<Material> material;
    uint64_t librarySerial = 0;       // of the shader library the material's shader was found in
    uint64_t libraryVersion = ~0ull;  // of that library when it was found
};

// Brings the shared stream up to date before a flush: new GL names when the device generation
// changes, then a new shader lookup when the library does. The material may be absent or have no
// shader on return, so the caller tests for both.
QuadStream& streamFor(GraphicsDevice& device) {
    static QuadStream stream;
    if (stream.generation != device.generation()) {
        // The names of an earlier device went with its context.
        stream = QuadStream{};
        // The reset also put quadCapacity back to 0, so reserveQuads() fills the new index buffer
        // before anything is drawn from it.
        stream.generation = device.generation();
        glGenVertexArrays(1, &stream.vao);
        glGenBuffers(1, &stream.vertices);
        glGenBuffers(1, &stream.indices);
    }
    Engine* engine = Engine::currentOrNull();
    if (!engine) {
        if (stream.material) stream.material->setShader(nullptr);
        stream.librarySerial = 0;
        return stream;  // nothing to draw with: no engine, no shader library
    }
    // A package may bring its own "UI/Default": the next frame draws with it.
    ShaderLibrary& library = engine->services().get<ShaderLibrary>();
    // The serial tells one library from another and the version tells changes within one, so both
    // must match to skip the lookup. They are recorded even when find() gives no shader, so a
    // failed lookup is not repeated until the library changes.
    if (stream.librarySerial != library.serial() || stream.libraryVersion != library.version()) {
        std::shared_ptr<Shader> shader = library.find("UI/Default");
        stream.librarySerial = library.serial();
        stream.libraryVersion = library.version();
        if (!stream.material) {
            stream.material = std::make_shared<Material>(std::move(shader));
        } else if (shader != stream.material->shader()) {
            stream.material->setShader(std::move(shader));
        }
    }
    return stream;
}

// The indices depend only on a quad's number, never on what is drawn, so they are uploaded again
// only on growth. Capacity at least doubles and starts at 256: with room for 256, asking for 300
// gives 512, and asking for 2000 gives 2000.
void reserveQuads(GraphicsDevice& device, QuadStream& stream, size_t quads) {
    if (quads <= stream.quadCapacity) return;
    size_t capacity = std::max<size_t>(quads, stream.quadCapacity * 2);
    capacity = std::max<size_t>(capacity, 256);
    std::vector<GLuint> indices(capacity * 6);
    for (size_t q = 0; q < capacity; ++q) {
        GLuint v = static_cast<GLuint>(q * 4);
        // Two triangles sharing the diagonal from corner 0 to corner 2; quad 1 starts at vertex 4
        // and gives 4, 5, 6 and 4, 6, 7.
        GLuint quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    // The element buffer binding is part of the vertex array's state, so the array has to be bound
    // first; otherwise the buffer would attach to whichever array was bound before.
    device.bindVertexArray(stream.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    stream.quadCapacity = capacity;
}

}  // namespace

GpuPainter::GpuPainter(GraphicsDevice& device, int targetWidth, int targetHeight)
    : device_(device), width_(targetWidth), height_(targetHeight) {
    resetClip();
}

// Draws what is left, so the device, the gathered textures and the bound target must still be
// there when the painter goes.
GpuPainter::~GpuPainter() {
    flush();
}

void GpuPainter::flush() {
    if (batches_.empty()) return;
    QuadStream& stream = streamFor(device_);
    ShaderVariant* variant = stream.material && stream.material->shader()
                                 ? stream.material->shader()->variant(0, stream.material->variantIndex())
                                 : nullptr;
    // The quads are dropped rather than kept, so they cannot pile up or be drawn later with
    // textures that are gone by then.
    if (!variant) {
        vertices_.clear();
        batches_.clear();
        return;  // no engine, or its library has reported why the shader cannot draw
    }
    Material& material = *stream.material;

    reserveQuads(device_, stream, vertices_.size() / 4);
    device_.bindVertexArray(stream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.vertices);
    // Replacing the whole store each time lets the driver hand out fresh memory instead of waiting
    // for draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    // Vertex has no field for attribute 1. With its array disabled, every vertex reads the
    // constant (0, 0, 1) set here.
    glDisableVertexAttribArray(1);
    glVertexAttrib3f(1, 0, 0, 1);

    // Target pixels, origin top-left and y down, onto clip space.
    FrameShaderState& frame = device_.frameShaderState();
    // In a target 600 high, y = 0 lands on clip-space +1 and y = 600 on -1. The previous camera
    // and screen size are not put back, so later drawing that needs its own must set them.
    frame.setCamera(Matrix4x4::identity(),
                    Matrix4x4::ortho(0, static_cast<float>(width_), static_cast<float>(height_), 0, -1, 1),
                    {});
    frame.setScreenSize(width_, height_);

    glEnable(GL_SCISSOR_TEST);
    for (const Batch& batch : batches_) {
        device_.setRenderState(batch.blend ? RenderState::alphaBlended() : RenderState::opaqueCopy());
        variant->apply(device_, &material, Matrix4x4::identity());
        device_.bindTexture(0, *batch.texture);  // "UI/Default" samples its one texture on unit 0
        // The scissor counts rows from the bottom; the clip's pixel span from the top.
        int x0 = static_cast<int>(std::ceil(std::clamp(batch.clip.x - 0.5f, 0.0f, float(width_))));
        // A pixel counts when its centre is inside the half-open span, hence ceil(edge - 0.5). A
        // clip from 10.5 to 14.5 gives 10 and 14, so pixels 10 to 13 are drawn: centre 10.5 is in,
        // centre 14.5 is out.
        int x1 = static_cast<int>(std::ceil(std::clamp(batch.clip.xMax() - 0.5f, 0.0f, float(width_))));
        int y0 = static_cast<int>(std::ceil(std::clamp(batch.clip.y - 0.5f, 0.0f, float(height_))));
        int y1 = static_cast<int>(std::ceil(std::clamp(batch.clip.yMax() - 0.5f, 0.0f, float(height_))));
        // A clip can have a positive size and still hold no pixel centre: 10.6 to 11.4 gives 11
        // and 11.
        if (x1 <= x0 || y1 <= y0) continue;
        // Rows 10 to 29 from the top of a target 600 high become a scissor starting at 570 with
        // height 20.
        glScissor(x0, height_ - y1, x1 - x0, y1 - y0);
        // Four vertices stand for six indices. A batch of one quad starting at vertex 8 is quad 2,
        // so it draws 6 indices from index 12, which is byte 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.vertexCount / 4 * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(batch.firstVertex / 4 * 6 * sizeof(GLuint)));
    }
    glDisable(GL_SCISSOR_TEST);
    device_.bindVertexArray(0);
    vertices_.clear();
    batches_.clear();
}

void GpuPainter::setTargetSize(int targetWidth, int targetHeight) {
    // Must come before the size changes, because the projection and the scissor of the gathered
    // quads use the old width and height.
    flush();
    width_ = targetWidth;
    height_ = targetHeight;
    resetClip();
}

// Each batch stores its own copy of the clip, so a change affects only later quads and needs no
// flush.
void GpuPainter::setClip(const Rect& clip) {
    clip_ = clip;
}

void GpuPainter::resetClip() {
    clip_ = {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
}

// Drops quads that are not finite, are empty or have a placement without an inverse. The clip is a
// parameter so that text can be cut to a box without touching clip_.
void GpuPainter::addQuad(const Texture& texture, const Rect& local, const Affine2& placement, const Rect& uv,
                         Color color, const Rect& clip, bool blend) {
    if (!local.isFinite() || !clip.isFinite() || local.width <= 0 || local.height <= 0) return;
    if (clip.width <= 0 || clip.height <= 0 || !placement.inverse()) return;
    // Only the last batch is considered: joining an earlier one would draw this quad beneath quads
    // submitted before it.
    if (batches_.empty() || batches_.back().texture != &texture || !(batches_.back().clip == clip) ||
        batches_.back().blend != blend) {
        // Has to be pushed before the vertices, since the current vertex count becomes
        // firstVertex. It is a multiple of 4 because quads are appended whole.
        batches_.push_back({&texture, clip, blend, vertices_.size(), 0});
    }
    const Vec2 corners[4] = {
        {local.x, local.y}, {local.xMax(), local.y}, {local.xMax(), local.yMax()}, {local.x, local.yMax()}};
    const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}, {uv.x, uv.yMax()}};
    for (int i = 0; i < 4; ++i) {
        // GPU texture rows run bottom-up: the CPU's v = 0 (top row) is the GPU's v = 1.
        vertices_.push_back({placement.apply(corners[i]), {uvs[i].x, 1.0f - uvs[i].y}, color});
    }
    batches_.back().vertexCount += 4;
}

void GpuPainter::drawQuad(const Texture& texture, const QuadCorners& quad) {
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(quad.position[i].x) || !std::isfinite(quad.position[i].y)) return;
    }
    if (clip_.width <= 0 || clip_.height <= 0 || !clip_.isFinite()) return;
    if (batches_.empty() || batches_.back().texture != &texture || !(batches_.back().clip == clip_) ||
        !batches_.back().blend) {
        batches_.push_back({&texture, clip_, true, vertices_.size(), 0});
    }
    // Grown once and written in place: text sends thousands of these a frame.
    const size_t first = vertices_.size();
    vertices_.resize(first + 4);
    // Taken after resize(), which may move the storage.
    Vertex* out = vertices_.data() + first;
    for (int i = 0; i < 4; ++i) {
        out[i].position = quad.position[i];
        out[i].uv = quad.uv[i];
        out[i].color = quad.color[i];
    }
    batches_.back().vertexCount += 4;
}

// Blending is off and there is no early return for zero alpha, so clearing to a transparent colour
// really overwrites the pixels.
void GpuPainter::clear(Color color) {
    addQuad(white(), clip_, Affine2::identity(), {0, 0, 1, 1}, color, clip_, false);
}

void GpuPainter::fillRect(const Rect& rect, Color color) {
    fillRect(rect, Affine2::identity(), color);
}

void GpuPainter::fillRect(const Rect& rect, const Affine2& placement, Color color) {
    if (color.a <= 0) return;
    // The uv rectangle has no size, so all four corners sample the middle of the white texture.
    addQuad(white(), rect, placement, {0.5f, 0.5f, 0, 0}, color, clip_);
}

void GpuPainter::drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect, Color tint) {
    drawImage(source, sourceRect, destRect, Affine2::identity(), tint);
}

void GpuPainter::drawImage(const Texture& source, const Rect& sourceRect, const Rect& destRect,
                           const Affine2& placement, Color tint) {
    if (tint.a <= 0) return;
    addQuad(source, destRect, placement, normalizedRect(source, sourceRect), tint, clip_);
}

void GpuPainter::drawSprite(const Sprite& sprite, const Rect& destRect, Color tint) {
    drawImage(*sprite.texture(), sprite.rect(), destRect, tint);
}

void GpuPainter::drawSprite(const Sprite& sprite, const Rect& destRect, const Affine2& placement,
                            Color tint) {
    drawImage(*sprite.texture(), sprite.rect(), destRect, placement, tint);
}

void GpuPainter::drawText(const Font& font, std::string_view utf8, Vec2 topLeft, Color color) {
    drawTextClipped(font, utf8, topLeft, color, clip_);
}

void GpuPainter::drawText(const Font& font, std::string_view utf8, const Rect& box, Color color) {
    drawTextClipped(font, utf8, Vec2{box.x, box.y}, color, clip_.intersection(box));
}

void GpuPainter::drawTextClipped(const Font& font, std::string_view utf8, Vec2 topLeft, Color color,
                                 const Rect& clip) {
    if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y) || color.a <= 0) return;
    const TextLayout& layout = font.cachedLayout(utf8);
    float limit = static_cast<float>(Texture::maxSize) * 2.0f;
    // Rounds to a whole pixel with halves going up: 10.4 gives 10, 10.5 gives 11 and -0.5 gives 0.
    // Glyph offsets are then added to a whole origin, which keeps one texel on one pixel.
    float originX = std::floor(std::clamp(topLeft.x, -limit, limit) + 0.5f);
    float originY = std::floor(std::clamp(topLeft.y, -limit, limit) + 0.5f);
    GlyphAtlas& atlas = font.atlas();
    for (const PlacedGlyph& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        // place() also marks the page as used this frame, which protects it from eviction while a
        // batch points at it; flush before the atlas's next beginFrame(). The slot itself lasts
        // only until the next place() call.
        const AtlasSlot* slot = atlas.place(g);
        if (!slot) continue;
        const Texture& page = *atlas.page(slot->page);
        // With a baseline of 20 and a top of 14, the quad starts 6 rows below the origin.
        Rect quad{originX + static_cast<float>(placed.x + g.left),
                  originY + static_cast<float>(placed.baseline - g.top), static_cast<float>(g.width),
                  static_cast<float>(g.height)};
        Rect texels{static_cast<float>(slot->x), static_cast<float>(slot->y), static_cast<float>(g.width),
                    static_cast<float>(g.height)};
        addQuad(page, quad, Affine2::identity(), normalizedRect(page, texels), color, clip);
    }
}

}  // namespace engine
