#pragma once

#include <cstdint>

#include "engine/gfx/RenderTexture.h"

namespace engine {

// A render texture's GL objects. `fbo` has the sampled textures attached (colour, and depth when it
// is a depth texture, else a depth renderbuffer). With samples > 1 drawing goes to `msaaFbo`, whose
// multisampled renderbuffers are resolved into `fbo` before the textures are read or sampled.
struct GpuRenderTexture {
    uint64_t generation = 0;
    unsigned fbo = 0;
    unsigned color = 0;        // texture
    unsigned depth = 0;        // texture when the descriptor asks for a depth texture
    unsigned depthBuffer = 0;  // renderbuffer otherwise
    unsigned msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int samples = 1;          // as the GPU allows
    bool unresolved = false;  // drawn into since the last resolve
    bool sampled = false;     // filter and wrap applied at least once
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;

    unsigned drawFbo() const { return msaaFbo ? msaaFbo : fbo; }
};

namespace gl {

// Throws std::runtime_error when the GPU cannot make it (an incomplete framebuffer, a colour format
// it cannot render to).
GpuRenderTexture* createRenderTexture(const RenderTextureDescriptor& descriptor, uint64_t generation);
void deleteRenderTexture(GpuRenderTexture* gpu);
// Copies the samples into the sampled textures; GL_READ/DRAW_FRAMEBUFFER bindings are left changed.
void resolve(GpuRenderTexture& gpu, const RenderTextureDescriptor& descriptor);

}  // namespace gl

}  // namespace engine
