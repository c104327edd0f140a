/*
 * Keeps a texture's RGBA8 copy on the GPU. uploadTexture(), generateMipmaps() and applySampling()
 * work on whatever is bound on the active unit, so the caller must bind the texture first;
 * readTexture() goes by its name instead. The struct remembers the size and version last uploaded,
 * and storage is allocated anew only when the size changes.
 */
#include "engine/gfx/gl/GpuTexture.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/gfx/GraphicsDevice.h"

namespace engine::gl {

namespace {

GLint minFilter(FilterMode filter, bool mipmaps) {
    // Without a mipmap chain a mipmap filter would leave the texture incomplete, so Trilinear
    // becomes plain GL_LINEAR, like Bilinear.
    if (!mipmaps) return filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    switch (filter) {
        case FilterMode::Point:
            return GL_NEAREST_MIPMAP_NEAREST;
        case FilterMode::Bilinear:
            return GL_LINEAR_MIPMAP_NEAREST;
        case FilterMode::Trilinear:
            return GL_LINEAR_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

}  // namespace

GpuTexture* createTexture(uint64_t generation) {
    auto* gpu = new GpuTexture;
    gpu->generation = generation;
    glGenTextures(1, &gpu->name);
    return gpu;
}

void deleteTexture(GpuTexture* gpu) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (device && device->generation() == gpu->generation) {
        device->forgetTextureName(gpu->name);
        glDeleteTextures(1, &gpu->name);
    }
    delete gpu;
}

void uploadTexture(GpuTexture& gpu, const Texture& texture, std::vector<Color32>& flipped) {
    // GL's rows run bottom-up: the image's last row goes first, so that v = 0 is its bottom. The rows
    // are turned over a band at a time, so the scratch stays small whatever the picture's size.
    constexpr size_t bandBytes = size_t{256} << 10;
    int w = texture.width(), h = texture.height();
    // At 4 bytes a pixel, a width of 1024 gives 64 rows a band; a row longer than the whole band
    // still goes up by itself.
    int bandRows = std::max(1, static_cast<int>(bandBytes / (sizeof(Color32) * w)));
    // A new GpuTexture is 0 x 0, so its first upload allocates; later ones of the same size
    // overwrite the storage in place.
    if (w != gpu.width || h != gpu.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gpu.width = w;
        gpu.height = h;
    }
    for (int top = 0; top < h; top += bandRows) {
        int rows = std::min(bandRows, h - top);
        flipped.resize(static_cast<size_t>(rows) * w);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(flipped.data() + static_cast<size_t>(rows - 1 - y) * w, texture.row(top + y),
                        sizeof(Color32) * w);
        }
        // With h = 100 and 64 rows a band, image rows 0 to 63 go to GL rows 36 to 99, then image
        // rows 64 to 99 to GL rows 0 to 35.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, h - top - rows, w, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                        flipped.data());
    }
    if (texture.mipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
    gpu.version = texture.version();
}

void readTexture(const GpuTexture& gpu, Color32* out) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.name, 0);
    glReadPixels(0, 0, gpu.width, gpu.height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // Deleting the framebuffer only detaches the texture, which lives on.
    glDeleteFramebuffers(1, &framebuffer);
}

void generateMipmaps() {
    glGenerateMipmap(GL_TEXTURE_2D);
}

void applySampling(FilterMode filter, WrapMode wrap, bool mipmaps) {
    GLint glWrap = wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter(filter, mipmaps));
    // Magnifying never uses mipmaps, so Bilinear and Trilinear are the same here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap);
}

}  // namespace engine::gl
