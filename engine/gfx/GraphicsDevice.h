#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/RenderTexturePool.h"

namespace engine {

namespace gl {
class GlContext;
class StreamBuffer;
}  // namespace gl

class Texture;
class TextureBase;
class RenderTexture;
class Mesh;
struct GpuMesh;
struct GpuRenderTexture;

// A rectangle of whole pixels in a render target, with GL's origin: (0, 0) is the bottom-left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// A vertex of geometry put together on the CPU, with every attribute a mesh has.
struct QuadVertex {
    Vec3 position;
    Vec3 normal{0, 0, -1};
    Vec2 uv;
    Color32 color{255, 255, 255, 255};
};

// Quads already in the device's stream buffer, ready to draw (once per pass if need be).
struct StreamedQuads {
    size_t offset = 0;  // in bytes
    size_t count = 0;
};

// The GPU and everything drawn through it: owns the GL context, the frame (colour + depth at the
// screen size: the window's own framebuffer when the window has that size, else an offscreen one),
// the bound render target, viewport and fixed-function state, texture units and the program in use.
//
// State setters remember what they set and skip GL calls that would change nothing; code that calls
// GL by itself says so with invalidateStateCache(). GPU copies of textures are made or refreshed
// when a texture is bound. Main thread only.
//
// GraphicsDevice::current() is the one device of the process, for resources that free their GPU
// parts and for the static drawing calls; a device is current from construction to destruction.
class GraphicsDevice {
public:
    static constexpr int maxTextureUnits = 16;

    // Takes over the context, which must be current. Throws std::invalid_argument for a frame size a
    // texture cannot have and std::runtime_error when the frame buffer cannot be made.
    explicit GraphicsDevice(std::unique_ptr<gl::GlContext> context, int frameWidth = 1920,
                            int frameHeight = 1080);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    static GraphicsDevice* current();
    // Distinguishes devices over the life of the process: GPU parts made by an earlier device are
    // not freed through a later one (their context is gone with their names).
    uint64_t generation() const { return generation_; }

    gl::GlContext& context() { return *context_; }
    std::string rendererName() const;

    // ---- the frame ----
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    // A new frame buffer when the size changes (its contents undefined); nothing otherwise.
    void setFrameSize(int width, int height);
    // Shows the last finished frame if it is not shown yet, then binds the frame as the target with
    // a full viewport.
    void beginFrame();
    // Finishes the frame and counts it. It is shown by the next present() (at the latest by the
    // next beginFrame), so that until then readFrame() reads what this frame composed, even when it
    // was drawn straight into the window.
    void endFrame();
    // Shows the finished frame through the context (headless: only flushes it to the GPU); nothing
    // when it is shown already.
    void present();
    uint64_t frameCount() const { return frameCount_; }
    // What the frame is drawn into: the window's own framebuffer (0) or the offscreen one.
    unsigned frameFramebuffer() const { return frameFbo_; }
    bool drawsIntoWindow() const { return frameFbo_ == 0; }

    // ---- targets ----
    // Binds a render texture as the target (nullptr: the frame), with a full viewport, making its GPU
    // memory first if needed (std::runtime_error when the GPU cannot). A multisampled target is
    // resolved when it is next sampled, read or copied.
    void setRenderTarget(RenderTexture* target);
    // The bound render texture; nullptr for the frame or a framebuffer bound directly.
    RenderTexture* renderTarget() const { return target_.get(); }
    // Binds the frame as the target, with a full viewport.
    void setFrameTarget();
    // Binds a framebuffer of the given size (the render textures' own use); full viewport.
    void bindFramebuffer(unsigned framebuffer, int width, int height);
    // The framebuffer that draws go to.
    unsigned targetFramebuffer() const { return drawFbo_; }
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    void setViewport(PixelRect rect);
    PixelRect viewport() const { return viewport_; }
    // Clears the target within the viewport. Colour writes and depth writes are turned on for it.
    void clear(bool color, bool depth, Color clearColor = {}, float depthValue = 1.0f);

    // ---- state ----
    void setRenderState(const RenderState& state);
    const RenderState& renderState() const { return state_; }
    // Binds the texture to a unit (0..maxTextureUnits-1), uploading its pixels first when they
    // changed since the last upload, and applying its filter, wrap and mipmap settings.
    void bindTexture(int unit, const Texture& texture);
    // Binds a render texture's colour, resolved first, with its filter and wrap modes.
    void bindTexture(int unit, RenderTexture& texture);
    // Either kind, as above.
    void bindTexture(int unit, TextureBase& texture);
    // Binds a render texture's depth texture, resolved first; std::logic_error unless its descriptor
    // asks for a depth texture.
    void bindDepthTexture(int unit, RenderTexture& texture);
    // Binds a GL texture name directly; 0 unbinds.
    void bindTextureName(int unit, unsigned name);
    void useProgram(unsigned program);
    unsigned program() const { return program_; }
    // Sets every cached piece of GL state again, after raw GL calls: the render state, the target
    // with a full viewport; units, program and vertex array are bound afresh when next used.
    void invalidateStateCache();

    // ---- drawing ----
    // Draws one submesh's triangles with the program and state in use, uploading the mesh first
    // when it changed. Throws std::out_of_range for a missing submesh and std::logic_error for a
    // mesh whose arrays disagree.
    void drawMesh(const Mesh& mesh, int submesh = 0);
    // Draws `instances` copies of a submesh in one draw. Instance i reads its matrices from
    // `matrices` + 16 * matricesPerInstance * i (column by column: object-to-world, then
    // world-to-object when there are two) through the inputs of instanced programs.
    void drawMeshInstanced(const Mesh& mesh, int submesh, const float* matrices, size_t instances,
                           int matricesPerInstance);
    // Draws quads of four vertices each (bottom-left, top-left, top-right, bottom-right, which is
    // clockwise seen from the front), in one draw for up to maxQuadsPerDraw of them.
    void drawQuads(const QuadVertex* vertices, size_t quads);
    void drawQuads(const StreamedQuads& quads);
    static constexpr size_t maxQuadsPerDraw = 16384;
    // Puts quads into the stream buffer: copied from `vertices`, or written in place between
    // mapQuads (room for `quads` of them; null when the driver cannot map) and unmapQuads (none
    // when the driver lost them).
    StreamedQuads writeQuads(const QuadVertex* vertices, size_t quads);
    QuadVertex* mapQuads(size_t quads);
    StreamedQuads unmapQuads();
    // Binds a vertex array of one's own (batched geometry with its own buffers); 0 unbinds. Code
    // that binds vertex arrays by itself goes through here, so that drawMesh knows what is bound.
    void bindVertexArray(unsigned vertexArray);

    // ---- read-back and copies ----
    // The bound target's pixels within `rect` into `out`, whose size must be rect's
    // (std::invalid_argument otherwise); row 0 of `out` is the top. The whole target when rect is
    // empty. Half-float colours are clamped to 0..1.
    void readPixels(Texture& out, PixelRect rect = {});
    // The whole of a render texture, resolved, into `out` of its size.
    void readPixels(RenderTexture& source, Texture& out);
    // The whole frame into `out` of the frame's size, whatever target is bound.
    void readFrame(Texture& out);
    // Copies the colour of one target onto the whole of another (nullptr: the frame), scaled with
    // `filter` (Point or Bilinear) when the sizes differ. A multisampled destination takes the copy as
    // its resolved image. The bound target stays bound.
    void copy(RenderTexture* source, RenderTexture* destination, FilterMode filter = FilterMode::Bilinear);
    // The same from a rectangle of one target onto a rectangle of another (a camera's viewport).
    void copy(RenderTexture* source, PixelRect sourceRect, RenderTexture* destination,
              PixelRect destinationRect, FilterMode filter = FilterMode::Bilinear);

    // The temporaries of passes; the device counts its frames for them in endFrame().
    RenderTexturePool& temporaries() { return temporaries_; }
    // The camera, time and target size that the programs drawing on this device read.
    FrameShaderState& frameShaderState() { return frameShaderState_; }

    // ---- resources (for the resource classes; not for game code) ----
    // The GL texture name of a texture, uploaded or refreshed first if it changed.
    unsigned textureName(const Texture& texture);
    // A texture's pixels from its GPU copy into `out`, row 0 on top, exactly as uploaded.
    void readTexture(const Texture& texture, std::vector<Color32>& out);
    // The textures whose pixels only the GPU holds; the device reads them back before it goes.
    void trackGpuOnly(const Texture* texture, bool gpuOnly);
    void moveGpuOnly(const Texture* from, const Texture* to) noexcept;
    size_t gpuOnlyTextureCount() const { return gpuOnlyTextures_.size(); }
    // GL drops the bindings of names it deletes; the cache follows.
    void forgetTextureName(unsigned name);
    void forgetFramebuffer(unsigned name);
    void forgetProgram(unsigned name);
    void forgetVertexArray(unsigned name);

    // Uploads, state changes, resolves and draws since the device was made, for tests and benchmarks.
    struct Counters {
        uint64_t textureUploads = 0;
        uint64_t meshUploads = 0;
        uint64_t stateChanges = 0;
        uint64_t resolves = 0;
        uint64_t draws = 0;
    };
    const Counters& counters() const { return counters_; }

private:
    GpuRenderTexture& gpuOf(RenderTexture& texture);
    // The single-sample framebuffer holding a target's resolved pixels (nullptr: the frame).
    unsigned readableFramebuffer(RenderTexture* target);
    void readFramebuffer(unsigned framebuffer, RenderTexture* format, PixelRect rect, Texture& out);
    void restoreTarget();
    // Makes `unit` the one that GL's texture calls act on.
    void selectUnit(int unit);
    void chooseFrameBuffer();
    void rebindFrame(bool frameBound);
    void makeOffscreenFrame();
    void freeOffscreenFrame();
    void applyFullState();
    // The mesh's GL objects, uploaded when it changed, and the range of one of its submeshes.
    const GpuMesh& prepareMesh(const Mesh& mesh, int submesh);

    static constexpr int scratchUnit = maxTextureUnits - 1;  // where uploads and creation bind

    std::unique_ptr<gl::GlContext> context_;
    // After the context, which must outlive them.
    std::unique_ptr<gl::StreamBuffer> instanceStream_, quadStream_;
    StreamedQuads mappedQuads_;
    unsigned quadArray_ = 0, quadIndices_ = 0;
    uint64_t generation_;
    int frameWidth_, frameHeight_;
    unsigned frameFbo_ = 0;  // 0: the window's own
    unsigned offscreenFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;
    uint64_t frameCount_ = 0;
    bool presentPending_ = false;

    unsigned boundFbo_ = ~0u;  // as GL has it; ~0u when unknown
    unsigned drawFbo_ = 0;     // the target's, which boundFbo_ returns to
    Ref<RenderTexture> target_;
    int targetWidth_ = 0, targetHeight_ = 0;
    PixelRect viewport_{-1, -1, -1, -1};
    RenderState state_;
    bool stateKnown_ = false;
    int activeUnit_ = -1;
    unsigned boundTextures_[maxTextureUnits] = {};
    unsigned program_ = ~0u;
    unsigned vertexArray_ = ~0u;
    Counters counters_;
    // Kept between uploads and reads, so that textures changing every frame allocate nothing.
    std::vector<Color32> uploadScratch_;
    std::vector<float> floatScratch_;
    RenderTexturePool temporaries_;
    FrameShaderState frameShaderState_;
    std::unordered_set<const Texture*> gpuOnlyTextures_;
};

}  // namespace engine
