/*
 * Builds, resolves and frees the GL objects behind a render texture. Creation makes a framebuffer
 * around a colour texture, and adds a multisampled one when more than one sample is both asked for
 * and supported. Drawing then goes to the multisampled framebuffer, and resolve() copies the
 * result into the textures that are sampled. Creation leaves GL bindings changed. An incomplete
 * framebuffer is freed through deleteRenderTexture() before the error is thrown.
 */
#include "engine/gfx/gl/GpuRenderTexture.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/gfx/GraphicsDevice.h"

namespace engine::gl {

namespace {

struct ColorFormat {
    GLenum internal, format, type;
};

ColorFormat colorFormat(RenderTextureFormat f) {
    if (f == RenderTextureFormat::ARGBHalf) return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Only 32 brings a stencil: 24 bits of depth and 8 of stencil. Any value other than 16 and 32
// gives plain 24-bit depth, 0 included, which counts when a depth texture is asked for with no
// depth bits.
ColorFormat depthFormat(int bits) {
    if (bits == 16) return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    if (bits == 32) return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
}

// Must agree with depthFormat(): the packed format goes on the combined attachment point, or its
// stencil half would not be attached.
GLenum depthAttachment(int bits) {
    return bits == 32 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

bool hasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

bool canRenderHalfFloat() {
    // Asked once and kept for the life of the process, so the first call needs a current context.
    static const bool can =
        hasExtension("GL_EXT_color_buffer_half_float") || hasExtension("GL_EXT_color_buffer_float");
    return can;
}

// Checks the framebuffer bound at the time, so it is called right after attaching. On failure
// `gpu` is freed here and the caller must not touch it again.
void checkComplete(const RenderTextureDescriptor& d, GpuRenderTexture* gpu) {
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return;
    deleteRenderTexture(gpu);
    throw std::runtime_error(
        "the GPU cannot make a " + std::to_string(d.width) + "x" + std::to_string(d.height) +
        " render texture with these settings (framebuffer status " + std::to_string(status) + ")");
}

}  // namespace

GpuRenderTexture* createRenderTexture(const RenderTextureDescriptor& d, uint64_t generation) {
    // Refused before anything is allocated, so there is nothing to release.
    if (d.colorFormat == RenderTextureFormat::ARGBHalf && !canRenderHalfFloat()) {
        throw std::runtime_error("this GPU cannot render into half-float textures");
    }
    auto* gpu = new GpuRenderTexture;
    gpu->generation = generation;
    ColorFormat color = colorFormat(d.colorFormat), depth = depthFormat(d.depthBufferBits);
    if (d.msaaSamples > 1) {
        GLint maxSamples = 1;
        // GL lists the sample counts from the largest down, so asking for one value gives the
        // maximum. A request for 8 where the GPU allows 4 ends as 4.
        glGetInternalformativ(GL_RENDERBUFFER, color.internal, GL_SAMPLES, 1, &maxSamples);
        gpu->samples = std::clamp(d.msaaSamples, 1, std::max(1, maxSamples));
    }

    glGenTextures(1, &gpu->color);
    glBindTexture(GL_TEXTURE_2D, gpu->color);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color.internal), d.width, d.height, 0, color.format,
                 color.type, nullptr);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &gpu->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, gpu->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu->color, 0);
    if (d.depthTexture) {
        glGenTextures(1, &gpu->depth);
        glBindTexture(GL_TEXTURE_2D, gpu->depth);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(depth.internal), d.width, d.height, 0, depth.format,
                     depth.type, nullptr);
        // Depth textures are not filterable in OpenGL ES 3.0: point sampling only.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, depthAttachment(d.depthBufferBits), GL_TEXTURE_2D, gpu->depth,
                               0);
    } else if (d.depthBufferBits > 0 && gpu->samples == 1) {
        // Depth that is tested but never sampled. With multisampling it is left out here, as the
        // depth test then happens in msaaFbo with its own buffer.
        glGenRenderbuffers(1, &gpu->depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, gpu->depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depth.internal, d.width, d.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment(d.depthBufferBits), GL_RENDERBUFFER,
                                  gpu->depthBuffer);
    }
    checkComplete(d, gpu);

    if (gpu->samples > 1) {
        glGenFramebuffers(1, &gpu->msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, gpu->msaaFbo);
        glGenRenderbuffers(1, &gpu->msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, gpu->msaaColor);
        // Same size and internal format as the texture in `fbo`: OpenGL ES 3.0 refuses a
        // multisampled blit between differing ones.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, gpu->samples, color.internal, d.width, d.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gpu->msaaColor);
        if (d.depthBufferBits > 0) {
            glGenRenderbuffers(1, &gpu->msaaDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, gpu->msaaDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, gpu->samples, depth.internal, d.width,
                                             d.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment(d.depthBufferBits), GL_RENDERBUFFER,
                                      gpu->msaaDepth);
        }
        checkComplete(d, gpu);
    }
    return gpu;
}

void deleteRenderTexture(GpuRenderTexture* gpu) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (device && device->generation() == gpu->generation) {
        // The device drops its record of these names before they are deleted, since GL may give
        // the same number to a new object, which would then pass for the old one.
        for (unsigned fbo : {gpu->fbo, gpu->msaaFbo}) {
            if (fbo) device->forgetFramebuffer(fbo);
        }
        for (unsigned texture : {gpu->color, gpu->depth}) {
            if (texture) device->forgetTextureName(texture);
        }
        // GL ignores the name 0, so parts that were never made need no check.
        glDeleteFramebuffers(1, &gpu->fbo);
        glDeleteFramebuffers(1, &gpu->msaaFbo);
        glDeleteTextures(1, &gpu->color);
        glDeleteTextures(1, &gpu->depth);
        GLuint buffers[] = {gpu->depthBuffer, gpu->msaaColor, gpu->msaaDepth};
        glDeleteRenderbuffers(3, buffers);
    }
    delete gpu;
}

void resolve(GpuRenderTexture& gpu, const RenderTextureDescriptor& d) {
    if (!gpu.unresolved) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu.msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gpu.fbo);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    // Depth is copied only when a texture is there to receive it, and a blit with depth must use
    // GL_NEAREST. Stencil stays behind in msaaFbo.
    if (d.depthTexture) mask |= GL_DEPTH_BUFFER_BIT;
    // Blits honour the scissor test; the device keeps it off outside clears.
    glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, d.width, d.height, mask, GL_NEAREST);
    gpu.unresolved = false;
}

}  // namespace engine::gl
