/*
 * Tracks one GL context's state and turns engine draws, clears, texture binds and readbacks into
 * GL calls, skipping those the cached state shows to be redundant. Meshes and textures carry their
 * GPU copies with them; each copy is stamped with the device's generation and is made or refreshed
 * when next used. Drawing goes to the frame (the window's framebuffer or an offscreen one) or to a
 * render texture, and helpers that bind other framebuffers give that target back through
 * restoreTarget. A frame runs from beginFrame to endFrame, which only marks it finished: the next
 * beginFrame, setFrameSize or explicit present shows it.
 */
#include "engine/gfx/GraphicsDevice.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/gfx/Mesh.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/ShaderProgram.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/gfx/gl/GpuMesh.h"
#include "engine/gfx/gl/GpuRenderTexture.h"
#include "engine/gfx/gl/GpuTexture.h"
#include "engine/gfx/gl/StreamBuffer.h"

namespace engine {

namespace {

// The device constructed last, until it is destroyed. It is a plain pointer with no locking, so
// devices must be made, used and destroyed on one thread.
GraphicsDevice* currentDevice = nullptr;
// Raised once per device, so the first has generation 1 and no number returns. A GPU object
// stamped with another number belongs to a different context, where its GL names mean something
// else.
uint64_t lastGeneration = 0;

GLenum glBlendFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
    }
    // Reached only by a value that none of the cases lists.
    return GL_ONE;
}

GLenum glCompare(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never:
            return GL_NEVER;
        case CompareFunction::Less:
            return GL_LESS;
        case CompareFunction::Equal:
            return GL_EQUAL;
        case CompareFunction::LessEqual:
            return GL_LEQUAL;
        case CompareFunction::Greater:
            return GL_GREATER;
        case CompareFunction::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual:
            return GL_GEQUAL;
        case CompareFunction::Always:
            return GL_ALWAYS;
    }
    // Reached only by a value that none of the cases lists; the depth test then passes everything.
    return GL_ALWAYS;
}

// Both ends are allowed: 1 and Texture::maxSize pass, 0 and maxSize + 1 throw. Callers check
// before touching any GL object, so a bad size leaves nothing half made.
void checkFrameSize(int width, int height) {
    if (width < 1 || height < 1 || width > Texture::maxSize || height > Texture::maxSize) {
        throw std::invalid_argument("frame size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is outside 1.." + std::to_string(Texture::maxSize));
    }
}

// In place: swapping whole rows needs no buffer.
void flipRows(Color32* pixels, int w, int h) {
    // Half the height is enough because each step settles two rows. With h = 5 it swaps rows 0 and
    // 4, then 1 and 3, and row 2 stays in the middle; h of 0 or 1 does nothing.
    for (int y = 0; y < h / 2; ++y) {
        std::swap_ranges(pixels + static_cast<size_t>(y) * w, pixels + static_cast<size_t>(y + 1) * w,
                         pixels + static_cast<size_t>(h - 1 - y) * w);
    }
}

}  // namespace

GraphicsDevice::GraphicsDevice(std::unique_ptr<gl::GlContext> context, int frameWidth, int frameHeight)
    : context_(std::move(context)),
      generation_(++lastGeneration),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight) {
    // The size is checked before any GL call, and the context made current before the first one,
    // since GL calls act on the current context.
    checkFrameSize(frameWidth, frameHeight);
    context_->makeCurrent();
    // Rows of any width upload and read back without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Fronts wind clockwise in the engine's left-handed world (see Mesh.h).
    glFrontFace(GL_CW);
    chooseFrameBuffer();
    // Set only after chooseFrameBuffer, which can throw: a constructor that fails must not leave
    // current() pointing at an object that never came to be.
    currentDevice = this;
    // Pushes the default state_ to GL in full, so that later setRenderState calls can send
    // differences alone.
    applyFullState();
    setFrameTarget();
}

GraphicsDevice::~GraphicsDevice() {
    // Their pixels would die with the context.
    std::vector<const Texture*> gpuOnly(gpuOnlyTextures_.begin(), gpuOnlyTextures_.end());
    // Walks a copy of the set because readTexture erases the texture it reads, which would
    // invalidate an iterator over the set itself. This has to come before any teardown, while the
    // context and its textures still exist.
    for (const Texture* texture : gpuOnly) texture->readBackPixels();
    temporaries_.clear();
    if (quadArray_) glDeleteVertexArrays(1, &quadArray_);
    if (quadIndices_) glDeleteBuffers(1, &quadIndices_);
    freeOffscreenFrame();
    // A device made later may already have taken the place, and must keep it.
    if (currentDevice == this) currentDevice = nullptr;
}

GraphicsDevice* GraphicsDevice::current() {
    return currentDevice;
}

std::string GraphicsDevice::rendererName() const {
    return context_->rendererName();
}

// Makes a colour and a depth-stencil renderbuffer of the frame's size and leaves the new
// framebuffer bound. The caller has to rebind whatever was being drawn into.
void GraphicsDevice::makeOffscreenFrame() {
    glGenFramebuffers(1, &offscreenFbo_);
    glGenRenderbuffers(1, &frameColor_);
    glGenRenderbuffers(1, &frameDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, frameColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, frameWidth_, frameHeight_);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, frameWidth_, frameHeight_);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreenFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Recorded before the status check, so that on failure freeOffscreenFrame sees the framebuffer
    // as bound and unbinds it before deleting.
    boundFbo_ = offscreenFbo_;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        freeOffscreenFrame();
        throw std::runtime_error("cannot make the " + std::to_string(frameWidth_) + "x" +
                                 std::to_string(frameHeight_) + " frame buffer (status " +
                                 std::to_string(status) + ")");
    }
}

// Does nothing when there is no offscreen frame, so it can be called at any time. frameFbo_ and
// drawFbo_ keep the deleted name until the caller chooses and binds a new frame buffer.
void GraphicsDevice::freeOffscreenFrame() {
    if (offscreenFbo_ == 0) return;
    if (boundFbo_ == offscreenFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        boundFbo_ = 0;
    }
    glDeleteFramebuffers(1, &offscreenFbo_);
    glDeleteRenderbuffers(1, &frameColor_);
    glDeleteRenderbuffers(1, &frameDepth_);
    offscreenFbo_ = frameColor_ = frameDepth_ = 0;
}

// The window's own framebuffer whenever it has the frame's size, which spares copying every frame
// onto the window; the offscreen one otherwise (headless, or a window whose size the frame has
// not caught up with yet), made only then.
void GraphicsDevice::chooseFrameBuffer() {
    int windowWidth = 0, windowHeight = 0;
    // The sizes are compared only when the context reports a window framebuffer; without one they
    // stay 0, which no valid frame size equals.
    const bool direct = context_->windowFramebuffer(windowWidth, windowHeight) &&
                        windowWidth == frameWidth_ && windowHeight == frameHeight_;
    if (direct) {
        freeOffscreenFrame();
    } else if (offscreenFbo_ == 0) {
        makeOffscreenFrame();
    }
    // Name 0 is GL's default framebuffer, here the window's own.
    const unsigned chosen = direct ? 0 : offscreenFbo_;
    if (chosen == frameFbo_) return;
    // Asked before frameFbo_ changes, and of drawFbo_ rather than boundFbo_: freeing the offscreen
    // frame above may have set boundFbo_ to 0, while drawFbo_ still holds the old frame's name.
    const bool frameBound = !target_ && drawFbo_ == frameFbo_;
    frameFbo_ = chosen;
    rebindFrame(frameBound);
}

// What was drawn into goes on being drawn into, now in the frame's new buffer when it was the frame.
void GraphicsDevice::rebindFrame(bool frameBound) {
    // The value ~0u means "unknown" and matches no name in use, so the next bind really reaches
    // GL. Without it a new framebuffer that was given a deleted one's name would look bound
    // already.
    boundFbo_ = ~0u;
    if (frameBound) {
        setFrameTarget();
    } else {
        restoreTarget();
    }
}

void GraphicsDevice::setFrameSize(int width, int height) {
    checkFrameSize(width, height);
    if (width == frameWidth_ && height == frameHeight_) return;
    present();  // the finished frame goes with the old frame buffer
    // Has to be asked while frameFbo_ and drawFbo_ still describe the old frame buffer.
    const bool frameBound = !target_ && drawFbo_ == frameFbo_;
    freeOffscreenFrame();
    frameWidth_ = width;
    frameHeight_ = height;
    chooseFrameBuffer();
    // Needed even though chooseFrameBuffer may have rebound. It returns early when the chosen name
    // equals the old one, as when the window's framebuffer stays in use or GL reuses the freed
    // name, and the target size and viewport would then remain the old ones.
    rebindFrame(frameBound);
}

// Shows the previous frame first, from the buffer it was drawn into, and only then looks at the
// window's size again, which may move the frame between window and offscreen buffer. Drawing
// starts on the frame with a full viewport, whatever was bound before.
void GraphicsDevice::beginFrame() {
    present();
    chooseFrameBuffer();
    setFrameTarget();
}

// Nothing is shown yet. Until present runs, the finished frame is still in frameFbo_, where
// readFrame can fetch it.
void GraphicsDevice::endFrame() {
    temporaries_.endFrame();
    presentPending_ = true;
    ++frameCount_;
}

void GraphicsDevice::present() {
    if (!presentPending_) return;
    // Cleared before showing, so each finished frame is presented once however many callers ask.
    presentPending_ = false;
    context_->present(frameFbo_, frameWidth_, frameHeight_);
    // Showing an offscreen frame in a window blits it there, binding other framebuffers; a frame
    // drawn into the window itself is only swapped, which leaves GL's state as it was.
    if (context_->windowed() && frameFbo_ != 0) invalidateStateCache();
}

void GraphicsDevice::setFrameTarget() {
    bindFramebuffer(frameFbo_, frameWidth_, frameHeight_);
}

// Returns the texture's GPU side for this device, making it on first use or when the existing one
// has another generation. The framebuffer and the scratch unit's binding come out as they went in,
// so it can be called in the middle of setting up a draw.
GpuRenderTexture& GraphicsDevice::gpuOf(RenderTexture& texture) {
    GpuRenderTexture* gpu = texture.gpu_.get();
    if (gpu && gpu->generation != generation_) {
        texture.gpu_.reset();  // made by an earlier device
        gpu = nullptr;
    }
    if (!gpu) {
        // Creation binds textures to the active unit and a framebuffer: the scratch unit and the
        // target are given back afterwards.
        unsigned kept = boundTextures_[scratchUnit];
        bindTextureName(scratchUnit, 0);
        selectUnit(scratchUnit);  // it may have had 0 bound already, with another unit active
        gpu = gl::createRenderTexture(texture.descriptor(), generation_);
        texture.gpu_.reset(gpu, gl::deleteRenderTexture);
        // Creation bound textures behind the cache's back. Marking the unit unknown makes the next
        // line really rebind the kept texture instead of finding it apparently in place; if the
        // earlier binding was unknown too, it stays unknown.
        boundTextures_[scratchUnit] = ~0u;
        if (kept != ~0u) bindTextureName(scratchUnit, kept);
        boundFbo_ = ~0u;
        restoreTarget();
    }
    return *gpu;
}

// Binds the target with a viewport covering it whole; null selects the frame. gpuOf runs first
// because creating the GPU side binds framebuffers itself.
void GraphicsDevice::setRenderTarget(RenderTexture* target) {
    if (!target) {
        setFrameTarget();
        return;
    }
    GpuRenderTexture& gpu = gpuOf(*target);
    bindFramebuffer(gpu.drawFbo(), target->width(), target->height());
    // Comes after bindFramebuffer, which clears target_. The reference keeps the texture alive
    // while it is drawn into.
    target_ = Ref<RenderTexture>(target);
    // Draws are not tracked one by one: binding a multisampled target already counts as changing
    // it, and readableFramebuffer resolves it before its pixels are used.
    if (gpu.msaaFbo) gpu.unresolved = true;
}

// Returns a framebuffer whose pixels can be read, which for a multisampled texture is the resolved
// one. The resolve happens here on demand, so anything that samples, copies or reads a render
// texture must pass through this first.
unsigned GraphicsDevice::readableFramebuffer(RenderTexture* target) {
    if (!target) return frameFbo_;
    GpuRenderTexture& gpu = gpuOf(*target);
    // The bound target may have been drawn into since any resolve.
    if (gpu.unresolved || (gpu.msaaFbo && target == target_.get())) {
        gl::resolve(gpu, target->descriptor());
        boundFbo_ = ~0u;
        restoreTarget();
        ++counters_.resolves;
    }
    return gpu.fbo;
}

// The one place where the draw target changes. It drops target_, so setRenderTarget sets that
// again afterwards, and resets the viewport to the whole target even when the framebuffer was
// bound already.
void GraphicsDevice::bindFramebuffer(unsigned framebuffer, int width, int height) {
    target_.reset();
    if (framebuffer != boundFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        boundFbo_ = framebuffer;
    }
    drawFbo_ = framebuffer;
    targetWidth_ = width;
    targetHeight_ = height;
    setViewport({0, 0, width, height});
}

void GraphicsDevice::setViewport(PixelRect rect) {
    if (rect == viewport_) return;
    glViewport(rect.x, rect.y, rect.width, rect.height);
    viewport_ = rect;
}

// Clears the current viewport, not necessarily the whole target. Depth and stencil go together,
// and asking for neither does nothing.
void GraphicsDevice::clear(bool color, bool depth, Color clearColor, float depthValue) {
    if (!color && !depth) return;
    GLbitfield mask = 0;
    // Clearing honours the write masks and the scissor; the clear must reach everything in the viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    if (color) {
        // state_ is updated along with GL, so the next setRenderState sees the opened mask as a
        // difference and puts the material's own mask back. While the state is unknown the cached
        // mask proves nothing, so the call is made regardless.
        if (state_.colorMask != ColorWriteAll || !stateKnown_) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            state_.colorMask = ColorWriteAll;
        }
        glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        if (!state_.depthWrite || !stateKnown_) {
            glDepthMask(GL_TRUE);
            state_.depthWrite = true;
        }
        glClearDepthf(depthValue);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    // The scissor test is not part of state_, so nothing later would switch it off, and draws
    // would stay cut to this rectangle.
    glDisable(GL_SCISSOR_TEST);
}

// Sends every field of state_ without comparing, for when GL's actual state is unknown: at start
// and after foreign GL calls.
void GraphicsDevice::applyFullState() {
    const RenderState& s = state_;
    if (s.blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFuncSeparate(glBlendFactor(s.srcBlend), glBlendFactor(s.dstBlend), glBlendFactor(s.srcBlendAlpha),
                        glBlendFactor(s.dstBlendAlpha));
    // Always with depth writes still writes depth, as GL does only while the test is enabled.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(glCompare(s.depthTest));
    glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (s.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glColorMask((s.colorMask & ColorWriteR) != 0, (s.colorMask & ColorWriteG) != 0,
                (s.colorMask & ColorWriteB) != 0, (s.colorMask & ColorWriteA) != 0);
    stateKnown_ = true;
    ++counters_.stateChanges;
}

// Sends only the fields that differ from state_, which is right only as long as every GL call
// touching this state also updates state_. After foreign calls invalidateStateCache has to run
// first. The counter rises once per changed state, not once per GL call.
void GraphicsDevice::setRenderState(const RenderState& s) {
    if (!stateKnown_) {
        state_ = s;
        applyFullState();
        return;
    }
    if (s == state_) return;
    if (s.blend != state_.blend) {
        if (s.blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    if (s.srcBlend != state_.srcBlend || s.dstBlend != state_.dstBlend ||
        s.srcBlendAlpha != state_.srcBlendAlpha || s.dstBlendAlpha != state_.dstBlendAlpha) {
        glBlendFuncSeparate(glBlendFactor(s.srcBlend), glBlendFactor(s.dstBlend),
                            glBlendFactor(s.srcBlendAlpha), glBlendFactor(s.dstBlendAlpha));
    }
    if (s.depthTest != state_.depthTest) glDepthFunc(glCompare(s.depthTest));
    if (s.depthWrite != state_.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (s.cull != state_.cull) {
        if (s.cull == CullMode::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            // Face culling is enabled only when coming from Off: Back to Front takes just
            // glCullFace, Off to Front takes both calls.
            if (state_.cull == CullMode::Off) glEnable(GL_CULL_FACE);
            glCullFace(s.cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
    }
    if (s.colorMask != state_.colorMask) {
        glColorMask((s.colorMask & ColorWriteR) != 0, (s.colorMask & ColorWriteG) != 0,
                    (s.colorMask & ColorWriteB) != 0, (s.colorMask & ColorWriteA) != 0);
    }
    state_ = s;
    ++counters_.stateChanges;
}

// Forgets everything cached about GL and sends the render state and draw target again; to be
// called after code outside this class has used the context. Texture, program and vertex array
// bindings are not restored but bound afresh on next use. A viewport smaller than the target is
// lost, as the whole target is set.
void GraphicsDevice::invalidateStateCache() {
    stateKnown_ = false;
    boundFbo_ = ~0u;
    viewport_ = {-1, -1, -1, -1};
    activeUnit_ = -1;
    for (unsigned& t : boundTextures_) t = ~0u;
    program_ = ~0u;
    vertexArray_ = ~0u;
    applyFullState();
    restoreTarget();
    PixelRect viewport = {0, 0, targetWidth_, targetHeight_};
    setViewport(viewport);
}

void GraphicsDevice::selectUnit(int unit) {
    if (activeUnit_ == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    activeUnit_ = unit;
}

// Binds through the cache. When the name is already bound it returns without making the unit
// active, so a caller about to upload or set parameters must call selectUnit itself.
void GraphicsDevice::bindTextureName(int unit, unsigned name) {
    if (unit < 0 || unit >= maxTextureUnits) {
        throw std::out_of_range("texture unit " + std::to_string(unit) + " is outside 0.." +
                                std::to_string(maxTextureUnits - 1));
    }
    if (boundTextures_[unit] == name) return;
    selectUnit(unit);
    glBindTexture(GL_TEXTURE_2D, name);
    boundTextures_[unit] = name;
}

void GraphicsDevice::bindTexture(int unit, RenderTexture& texture) {
    GpuRenderTexture& gpu = gpuOf(texture);
    // Called for its resolve only: the texture sampled below is the resolved one, and without this
    // it could lack the latest draws.
    readableFramebuffer(&texture);
    // Filter and wrap are stored in the GL texture object, so they are sent only on first use or
    // when the texture's settings have changed since.
    bool resample = !gpu.sampled || gpu.filter != texture.filterMode() || gpu.wrap != texture.wrapMode();
    bindTextureName(unit, gpu.color);
    if (!resample) return;
    selectUnit(unit);  // the parameters go to the texture of the active unit
    gl::applySampling(texture.filterMode(), texture.wrapMode(), false);
    gpu.filter = texture.filterMode();
    gpu.wrap = texture.wrapMode();
    gpu.sampled = true;
}

void GraphicsDevice::bindTexture(int unit, TextureBase& texture) {
    if (texture.kind() == TextureBase::Kind::Render) {
        bindTexture(unit, static_cast<RenderTexture&>(texture));
    } else {
        bindTexture(unit, static_cast<const Texture&>(texture));
    }
}

void GraphicsDevice::bindDepthTexture(int unit, RenderTexture& texture) {
    if (!texture.descriptor().depthTexture) {
        throw std::logic_error("render texture '" + texture.name() + "' has no depth texture to sample");
    }
    GpuRenderTexture& gpu = gpuOf(texture);
    // As for colour, resolves pending multisampled drawing before the texture is sampled.
    readableFramebuffer(&texture);
    bindTextureName(unit, gpu.depth);
}

void GraphicsDevice::bindTexture(int unit, const Texture& texture) {
    unsigned name = textureName(texture);
    bindTextureName(unit, name);
}

// Brings the texture's GPU copy up to date and returns its GL name without leaving it bound to a
// unit for drawing. The const_cast is there because the GPU part is a cache that changes while the
// texture stays logically the same.
unsigned GraphicsDevice::textureName(const Texture& texture) {
    auto& part = const_cast<GpuPart<GpuTexture>&>(texture.gpu_);
    GpuTexture* gpu = part.get();
    if (gpu && gpu->generation != generation_) {
        part.reset();  // made by an earlier device, whose names died with its context
        gpu = nullptr;
    }
    if (!gpu) {
        gpu = gl::createTexture(generation_);
        part.reset(gpu, gl::deleteTexture);
    }
    // Switching mipmaps counts as a change of its own, apart from the version. For example,
    // turning them on for an unchanged texture without CPU pixels gives upload false and resample
    // true, so the chain is generated from level 0 on the GPU.
    bool remip = gpu->mipmaps != texture.mipmaps();
    // Without a CPU copy the pixels on the GPU are current: a new chain is built from them.
    bool upload = gpu->version != texture.version() || (remip && texture.hasCpuPixels());
    bool resample =
        !gpu->sampled || gpu->filter != texture.filterMode() || gpu->wrap != texture.wrapMode() || remip;
    if (!upload && !resample) return gpu->name;

    // Uploads go through the scratch unit, whose binding is given back: a texture another unit needs
    // for the coming draw may be bound there.
    unsigned kept = boundTextures_[scratchUnit];
    bindTextureName(scratchUnit, gpu->name);
    selectUnit(scratchUnit);  // it may have been bound there already, with another unit active
    if (upload) {
        gl::uploadTexture(*gpu, texture, uploadScratch_);
        ++counters_.textureUploads;
        // Only after the upload may the CPU copy go. From then on the GPU holds the sole copy, so
        // the texture is tracked for the destructor to read back before the context ends.
        if (!texture.keepsPixels()) {
            const_cast<Texture&>(texture).dropPixels();
            trackGpuOnly(&texture, true);
        }
    } else if (remip && texture.mipmaps()) {
        gl::generateMipmaps();
    }
    gl::applySampling(texture.filterMode(), texture.wrapMode(), texture.mipmaps());
    gpu->filter = texture.filterMode();
    gpu->wrap = texture.wrapMode();
    gpu->mipmaps = texture.mipmaps();
    gpu->sampled = true;
    if (kept != ~0u) bindTextureName(scratchUnit, kept);
    return gpu->name;
}

// Reads the GPU copy into `out`, top row first. It throws when the copy is absent, belongs to
// another device or has a different size from the texture, since `out` is sized from the texture.
void GraphicsDevice::readTexture(const Texture& texture, std::vector<Color32>& out) {
    GpuTexture* gpu = texture.gpu_.get();
    if (!gpu || gpu->generation != generation_ || gpu->width != texture.width() ||
        gpu->height != texture.height()) {
        throw std::logic_error("texture '" + texture.name() + "' has no GPU copy to read back");
    }
    // Makes sure boundFbo_ is a real name, because it is used below to put the read binding back.
    restoreTarget();
    out.resize(static_cast<size_t>(texture.width()) * texture.height());
    gl::readTexture(*gpu, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
    flipRows(out.data(), texture.width(), texture.height());
    // The caller now has the pixels, so the destructor need not rescue them.
    gpuOnlyTextures_.erase(&texture);
}

// The set holds plain pointers, so a texture must be taken out before it is destroyed, or moved
// with moveGpuOnly when its address changes.
void GraphicsDevice::trackGpuOnly(const Texture* texture, bool gpuOnly) {
    if (gpuOnly) {
        gpuOnlyTextures_.insert(texture);
    } else {
        gpuOnlyTextures_.erase(texture);
    }
}

// Moves the set's node, so that moving a texture allocates nothing.
void GraphicsDevice::moveGpuOnly(const Texture* from, const Texture* to) noexcept {
    auto node = gpuOnlyTextures_.extract(from);
    if (node.empty()) return;
    node.value() = to;
    gpuOnlyTextures_.insert(std::move(node));
}

// Deleting a texture makes GL revert its bindings to 0, and GL may hand the name out again. A
// stale entry would make bindTextureName skip binding the new texture of that name.
void GraphicsDevice::forgetTextureName(unsigned name) {
    for (unsigned& t : boundTextures_) {
        if (t == name) t = 0;
    }
}

void GraphicsDevice::forgetFramebuffer(unsigned name) {
    // A target about to go: drawing falls back to the frame rather than to no framebuffer at all.
    if (drawFbo_ == name) setFrameTarget();
}

// Otherwise a later program given the same name would be taken for the current one and never be
// used.
void GraphicsDevice::forgetProgram(unsigned name) {
    if (program_ == name) program_ = 0;
}

// GL goes back to vertex array 0 when the bound one is deleted, and the cache has to follow.
void GraphicsDevice::forgetVertexArray(unsigned name) {
    if (vertexArray_ == name) vertexArray_ = 0;
}

void GraphicsDevice::bindVertexArray(unsigned vertexArray) {
    if (vertexArray_ == vertexArray) return;
    glBindVertexArray(vertexArray);
    vertexArray_ = vertexArray;
}

// Makes or refreshes the mesh's GPU copy and leaves its vertex array bound, ready to draw. The
// submesh is checked after the upload because the list it is checked against is filled from the
// mesh's current version.
const GpuMesh& GraphicsDevice::prepareMesh(const Mesh& mesh, int submesh) {
    auto& part = const_cast<GpuPart<GpuMesh>&>(mesh.gpu_);
    GpuMesh* gpu = part.get();
    if (gpu && gpu->generation != generation_) {
        part.reset();
        gpu = nullptr;
    }
    if (!gpu) {
        gpu = gl::createMesh(generation_);
        part.reset(gpu, gl::deleteMesh);
        vertexArray_ = gpu->vao;
    }
    if (gpu->version != mesh.version()) {
        gl::uploadMesh(*gpu, mesh);
        // Creating and uploading bind the vertex array directly, so the cache is told rather than
        // asked.
        vertexArray_ = gpu->vao;
        ++counters_.meshUploads;
    }
    if (submesh < 0 || submesh >= static_cast<int>(gpu->submeshes.size())) {
        throw std::out_of_range("submesh " + std::to_string(submesh) + " of mesh '" + mesh.name() +
                                "' with " + std::to_string(gpu->submeshes.size()));
    }
    bindVertexArray(gpu->vao);
    return *gpu;
}

void GraphicsDevice::drawMesh(const Mesh& mesh, int submesh) {
    const GpuMesh& gpu = prepareMesh(mesh, submesh);
    const GpuMesh::Range& range = gpu.submeshes[static_cast<size_t>(submesh)];
    if (range.count == 0) return;
    // GL wants a byte offset into the index buffer, not an index: first = 300 with 2-byte indices
    // becomes 600.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), gpu.indexType,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(range.first) * gpu.indexSize));
    ++counters_.draws;
}

void GraphicsDevice::drawMeshInstanced(const Mesh& mesh, int submesh, const float* matrices, size_t instances,
                                       int matricesPerInstance) {
    const GpuMesh& gpu = prepareMesh(mesh, submesh);
    const GpuMesh::Range& range = gpu.submeshes[static_cast<size_t>(submesh)];
    if (range.count == 0 || instances == 0) return;
    if (!instanceStream_) instanceStream_ = std::make_unique<gl::StreamBuffer>();
    // Bytes from one instance to the next: 64 for each matrix of 16 floats, so 128 with two
    // matrices per instance.
    const size_t stride = 16 * sizeof(float) * static_cast<size_t>(matricesPerInstance);
    const size_t offset = instanceStream_->write(matrices, stride * instances);
    // The inputs of the mesh's own vertex array, pointed at this draw's matrices and switched off
    // again after it, so that plain draws of the mesh see only its vertices.
    const GLuint columns = 4 * static_cast<GLuint>(matricesPerInstance);
    // A vertex attribute holds at most four floats, so each matrix takes four consecutive
    // locations. With two matrices per instance c runs from 0 to 7, and column 5 starts 5 * 16 =
    // 80 bytes into the instance's data.
    for (GLuint c = 0; c < columns; ++c) {
        const GLuint location = ShaderProgram::instanceMatrixLocation + c;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset + size_t{c} * 4 * sizeof(float)));
        // Divisor 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    }
    glDrawElementsInstanced(
        GL_TRIANGLES, static_cast<GLsizei>(range.count), gpu.indexType,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(range.first) * gpu.indexSize),
        static_cast<GLsizei>(instances));
    for (GLuint c = 0; c < columns; ++c)
        glDisableVertexAttribArray(ShaderProgram::instanceMatrixLocation + c);
    ++counters_.draws;
}

void GraphicsDevice::drawQuads(const QuadVertex* vertices, size_t quads) {
    drawQuads(writeQuads(vertices, quads));
}

// Returns the place in the stream buffer, so that the same quads can be drawn several times, once
// for each pass for instance, without being written again.
StreamedQuads GraphicsDevice::writeQuads(const QuadVertex* vertices, size_t quads) {
    if (!quadStream_) quadStream_ = std::make_unique<gl::StreamBuffer>();
    return {quadStream_->write(vertices, quads * 4 * sizeof(QuadVertex)), quads};
}

// Gives the caller memory for four vertices per quad to fill in place. Only one mapping can be
// open, as its place is kept in the single mappedQuads_, and unmapQuads must follow before the
// quads are drawn.
QuadVertex* GraphicsDevice::mapQuads(size_t quads) {
    if (!quadStream_) quadStream_ = std::make_unique<gl::StreamBuffer>();
    mappedQuads_ = {0, quads};
    return static_cast<QuadVertex*>(quadStream_->map(quads * 4 * sizeof(QuadVertex), mappedQuads_.offset));
}

StreamedQuads GraphicsDevice::unmapQuads() {
    const StreamedQuads quads = mappedQuads_;
    mappedQuads_ = {};
    // GL can lose a mapped buffer's contents and reports it on unmapping. The result is then an
    // empty range, which drawQuads skips, rather than garbage vertices.
    return quadStream_->unmap() ? quads : StreamedQuads{};
}

void GraphicsDevice::drawQuads(const StreamedQuads& quads) {
    // The vertex layout is 12 bytes of position, 12 of normal, 8 of uv and 4 of colour, with no
    // padding; the attribute pointers below describe exactly that.
    static_assert(sizeof(QuadVertex) == 36);
    // Comes before quadStream_ is used, which is still null if no quads were ever written.
    if (quads.count == 0) return;
    if (!quadArray_) {
        glGenVertexArrays(1, &quadArray_);
        glGenBuffers(1, &quadIndices_);
        // Bound before the index buffer, because a vertex array records the element buffer bound
        // while it is current. Later draws get the indices just by binding the array.
        bindVertexArray(quadArray_);
        std::vector<uint16_t> indices;
        indices.reserve(maxQuadsPerDraw * 6);
        for (size_t q = 0; q < maxQuadsPerDraw; ++q) {
            // Two triangles sharing the diagonal from vertex 0 to vertex 2: quad 2 has v = 8 and
            // gives 8, 9, 10, 8, 10, 11. As the indices are 16 bits wide, maxQuadsPerDraw can be
            // at most 16384, whose last vertex is 65535.
            const auto v = static_cast<uint16_t>(q * 4);
            for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(v + i));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
        for (GLuint location = 0; location < 4; ++location) glEnableVertexAttribArray(location);
    }
    bindVertexArray(quadArray_);
    // Unlike the element buffer, this binding is not kept by the vertex array;
    // glVertexAttribPointer takes whichever buffer is bound at the time of the call.
    glBindBuffer(GL_ARRAY_BUFFER, quadStream_->name());
    // Larger runs are split. Each batch reuses the same indices from 0 and moves the attribute
    // pointers instead, by 144 bytes for each quad already drawn.
    for (size_t first = 0; first < quads.count; first += maxQuadsPerDraw) {
        const size_t count = std::min(maxQuadsPerDraw, quads.count - first);
        const size_t offset = quads.offset + first * 4 * sizeof(QuadVertex);
        auto at = [offset](size_t member) { return reinterpret_cast<const void*>(offset + member); };
        constexpr GLsizei stride = sizeof(QuadVertex);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, position)));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, normal)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, uv)));
        // Normalized, so that colour bytes 0..255 reach the shader as 0..1.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(QuadVertex, color)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        ++counters_.draws;
    }
}

void GraphicsDevice::useProgram(unsigned program) {
    if (program == program_) return;
    glUseProgram(program);
    program_ = program;
}

// Reads from the current draw target. A rectangle without area means the whole target, and `out`
// must already have the size that results. The rectangle counts from the bottom left, as GL does.
void GraphicsDevice::readPixels(Texture& out, PixelRect rect) {
    restoreTarget();
    if (rect.width <= 0 || rect.height <= 0) rect = {0, 0, targetWidth_, targetHeight_};
    RenderTexture* target = target_.get();
    readFramebuffer(target ? readableFramebuffer(target) : boundFbo_, target, rect, out);
}

void GraphicsDevice::readPixels(RenderTexture& source, Texture& out) {
    readFramebuffer(readableFramebuffer(&source), &source, {0, 0, source.width(), source.height()}, out);
}

void GraphicsDevice::readFrame(Texture& out) {
    readFramebuffer(frameFbo_, nullptr, {0, 0, frameWidth_, frameHeight_}, out);
}

// Shared end of the readbacks: `framebuffer` must already be resolved, and `format` is the render
// texture it belongs to, or null for the frame. `out` is never resized; a different size throws
// before anything is read.
void GraphicsDevice::readFramebuffer(unsigned framebuffer, RenderTexture* format, PixelRect rect,
                                     Texture& out) {
    if (out.width() != rect.width || out.height() != rect.height) {
        throw std::invalid_argument("readPixels: a " + std::to_string(out.width()) + "x" +
                                    std::to_string(out.height()) + " texture cannot take " +
                                    std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                                    " pixels");
    }
    restoreTarget();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Half-float targets are read as floats and converted here, with NaN becoming 0 since it has
    // no meaningful byte value.
    if (format && format->descriptor().colorFormat == RenderTextureFormat::ARGBHalf) {
        std::vector<float>& values = floatScratch_;
        values.resize(static_cast<size_t>(rect.width) * rect.height * 4);
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_FLOAT, values.data());
        Color32* p = out.data();
        for (size_t i = 0; i < values.size(); i += 4) {
            auto finite = [](float v) { return std::isnan(v) ? 0.0f : v; };
            *p++ = Color32::from(
                {finite(values[i]), finite(values[i + 1]), finite(values[i + 2]), finite(values[i + 3])});
        }
    } else {
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
    // GL hands the bottom row first; the texture's row 0 is the top.
    flipRows(out.data(), out.width(), out.height());
}

// Resolving and creating bind framebuffers of their own; the draw target comes back.
void GraphicsDevice::restoreTarget() {
    // Acts only when the binding is marked unknown, so code that binds a framebuffer directly must
    // first set boundFbo_ to ~0u or put the binding back itself.
    if (boundFbo_ != ~0u) return;
    boundFbo_ = drawFbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
}

void GraphicsDevice::copy(RenderTexture* source, RenderTexture* destination, FilterMode filter) {
    int sw = source ? source->width() : frameWidth_, sh = source ? source->height() : frameHeight_;
    int dw = destination ? destination->width() : frameWidth_,
        dh = destination ? destination->height() : frameHeight_;
    copy(source, {0, 0, sw, sh}, destination, {0, 0, dw, dh}, filter);
}

// Copies colour only, scaling when the rectangles differ in size. Null stands for the frame on
// either side, and copying a target onto itself does nothing.
void GraphicsDevice::copy(RenderTexture* source, PixelRect from, RenderTexture* destination, PixelRect to,
                          FilterMode filter) {
    if (source == destination) return;
    unsigned read = readableFramebuffer(source);
    restoreTarget();
    // Blits cannot draw into multisampled buffers: a multisampled destination takes the copy in its
    // resolved textures.
    unsigned draw = destination ? gpuOf(*destination).fbo : frameFbo_;
    // Bound only now that both names are known: resolving the source or creating the destination
    // above binds framebuffers of its own and would undo these.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    const bool sameSize = from.width == to.width && from.height == to.height;
    // At equal sizes every pixel maps onto one pixel, so nearest gives an exact copy whatever
    // filter was asked for.
    GLenum glFilter = sameSize || filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y, to.x + to.width,
                      to.y + to.height, GL_COLOR_BUFFER_BIT, glFilter);
    if (destination) gpuOf(*destination).unresolved = false;
    restoreTarget();
    // Binding GL_FRAMEBUFFER sets the read and draw bindings together, undoing both of the above.
    // It is explicit because boundFbo_ still holds the target's name, so restoreTarget sees
    // nothing to do.
    glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
}

}  // namespace engine
