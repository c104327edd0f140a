#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/gfx/GpuPart.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureBase.h"

namespace engine {

// ARGB32: 8 bits a channel. ARGBHalf: 16-bit floats a channel, for values outside 0..1.
enum class RenderTextureFormat { ARGB32, ARGBHalf };

// What a render texture is made of; equal descriptors make interchangeable textures, which is
// what the pool of temporaries relies on.
//   depthBufferBits: 0 (none), 16, 24, or 32 (24 bits of depth and 8 of stencil).
//   msaaSamples: 1 (none), 2, 4 or 8; drawing is multisampled, and the samples are resolved into
//     the texture when it is next read or sampled. The GPU's own maximum caps the count.
//   depthTexture: the depth is a texture that shaders can sample (point-filtered), not only a
//     buffer for the depth test; needs depthBufferBits > 0.
struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::ARGB32;
    int depthBufferBits = 0;
    int msaaSamples = 1;
    FilterMode filterMode = FilterMode::Bilinear;
    bool depthTexture = false;

    bool operator==(const RenderTextureDescriptor&) const = default;
    // Throws std::invalid_argument naming the first field out of its domain.
    void validate() const;
};

struct RenderTextureDescriptorHash {
    size_t operator()(const RenderTextureDescriptor& d) const;
};

struct GpuRenderTexture;

// An image on the GPU that cameras and passes draw into and shaders sample. Its GPU memory is made
// when the device first uses it and freed with it or by release(). Read its pixels back through
// GraphicsDevice::readPixels. Main thread only.
class RenderTexture : public TextureBase {
public:
    // Throws std::invalid_argument for a descriptor out of its domain.
    explicit RenderTexture(const RenderTextureDescriptor& descriptor, std::string name = {});
    RenderTexture(int width, int height, int depthBufferBits = 0,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32, std::string name = {});

    const char* typeName() const override { return "RenderTexture"; }

    const RenderTextureDescriptor& descriptor() const { return descriptor_; }
    bool hasDepth() const { return descriptor_.depthBufferBits > 0; }
    size_t memoryBytes() const override;

    // Whether the GPU memory exists now.
    bool isCreated() const { return static_cast<bool>(gpu_); }
    // Frees the GPU memory and its contents; the next use makes it again.
    void release() { gpu_.reset(); }

private:
    friend class GraphicsDevice;
    RenderTextureDescriptor descriptor_;
    GpuPart<GpuRenderTexture> gpu_;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace engine
