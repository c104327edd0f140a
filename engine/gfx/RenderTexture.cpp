/*
 * Checks, hashes and sizes render textures from their descriptors. Both constructors end in the
 * same validation, so no RenderTexture is built from a descriptor that validate() refuses. No GPU
 * memory is made here.
 */
#include "engine/gfx/RenderTexture.h"

#include <functional>
#include <stdexcept>

namespace engine {

void RenderTextureDescriptor::validate() const {
    auto refuse = [](const std::string& what) { throw std::invalid_argument("render texture " + what); };
    if (width < 1 || height < 1 || width > Texture::maxSize || height > Texture::maxSize) {
        refuse("size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
               std::to_string(Texture::maxSize));
    }
    if (depthBufferBits != 0 && depthBufferBits != 16 && depthBufferBits != 24 && depthBufferBits != 32) {
        refuse("depth of " + std::to_string(depthBufferBits) + " bits is not 0, 16, 24 or 32");
    }
    if (msaaSamples != 1 && msaaSamples != 2 && msaaSamples != 4 && msaaSamples != 8) {
        refuse("sample count " + std::to_string(msaaSamples) + " is not 1, 2, 4 or 8");
    }
    if (colorFormat != RenderTextureFormat::ARGB32 && colorFormat != RenderTextureFormat::ARGBHalf) {
        refuse("colour format " + std::to_string(static_cast<int>(colorFormat)) + " is unknown");
    }
    if (depthTexture && depthBufferBits == 0) refuse("depth texture needs depth bits");
}

size_t RenderTextureDescriptorHash::operator()(const RenderTextureDescriptor& d) const {
    size_t h = std::hash<int>()(d.width);
    // Each step depends on the hash so far, so swapping width and height normally gives another
    // value. All seven fields that operator== compares are mixed in. A field compared but not
    // hashed would only cost collisions, while one hashed but not compared would break lookups.
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<int>()(d.height));
    mix(static_cast<size_t>(d.colorFormat));
    mix(static_cast<size_t>(d.depthBufferBits));
    mix(static_cast<size_t>(d.msaaSamples));
    mix(static_cast<size_t>(d.filterMode));
    mix(d.depthTexture ? 1 : 0);
    return h;
}

size_t RenderTexture::memoryBytes() const {
    const size_t color = descriptor_.colorFormat == RenderTextureFormat::ARGBHalf ? 8 : 4;
    // Depth counts as 4 bytes a pixel at every depth size, 16 bits included.
    const size_t depth = descriptor_.depthBufferBits > 0 ? 4 : 0;
    const size_t samples = static_cast<size_t>(descriptor_.msaaSamples);
    // Multisampled images are resolved into a single-sampled colour texture of their own.
    const size_t perPixel = samples > 1 ? (color + depth) * samples + color : color + depth;
    // The cast makes the product size_t from the start, so it does not overflow int. For 1920x1080
    // ARGB32 with 24-bit depth, 4 samples take (4 + 4) * 4 + 4 = 36 bytes a pixel, 74,649,600 in
    // all; 1 sample takes 8 a pixel, 16,588,800 in all.
    return static_cast<size_t>(descriptor_.width) * descriptor_.height * perPixel;
}

namespace {

// Passes its argument through so that the check can run inside the initializer list, ahead of the
// base class constructor.
const RenderTextureDescriptor& validated(const RenderTextureDescriptor& d) {
    d.validate();
    return d;
}

}  // namespace

// Wrapping one argument is enough: validated() checks the whole descriptor, and all arguments are
// evaluated before TextureBase is constructed.
RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor, std::string name)
    : TextureBase(Kind::Render, validated(descriptor).width, descriptor.height, descriptor.filterMode),
      descriptor_(descriptor) {
    setName(std::move(name));
}

// The descriptor takes the format before the depth bits, the reverse of the parameters here.
// Sample count, filter and depth texture keep their defaults.
RenderTexture::RenderTexture(int width, int height, int depthBufferBits, RenderTextureFormat format,
                             std::string name)
    : RenderTexture(RenderTextureDescriptor{width, height, format, depthBufferBits}, std::move(name)) {}

}  // namespace engine
