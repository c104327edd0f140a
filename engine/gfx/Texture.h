#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/GpuPart.h"
#include "engine/gfx/TextureBase.h"

namespace engine {

struct GpuTexture;

// An RGBA8 image in main memory with straight (not premultiplied) alpha.
//
// Row 0 is the TOP row of the image, as stored in PNG and JPEG files, and pixel (x, y) lives at
// pixels()[y * width + x]. The CPU frame uses the same convention: y grows downward. For the CPU
// sampler below, texture coordinates follow the rows: v = 0 is the top edge, v = 1 the bottom edge.
// On the GPU the image is uploaded the other way up, so that shaders see v = 0 at its bottom edge
// as GL does (see docs/rendering.md).
//
// Sampling treats texel (i, j) as covering [i, i+1) x [j, j+1) in pixel units, so its centre sits at
// u = (i + 0.5) / width, v = (j + 0.5) / height, as on GPUs:
//   Point:    texel (floor(u * width), floor(v * height)).
//   Bilinear: weights between the four texels around (u * width - 0.5, v * height - 0.5).
// Wrap applies to texel indices: Clamp repeats the edge texels, Repeat tiles the image.
//
// Textures are assets shared as std::shared_ptr<Texture>; they are used on the main thread. A copy is
// a new texture with the same pixels and modes.
//
// A texture that does not keep its pixels (decoded images: nothing changes them once loaded) lets
// the device drop its CPU copy after the upload. Any later read or write of the pixels reads them
// back from the GPU first, exactly, and from then on the texture keeps them, so a texture that
// code does look at is read back once rather than at every upload. cpuBytes() says what is held.
//
// version() grows with every change of the pixels (every non-const access to them counts), so that
// a copy of them elsewhere, such as on the GPU, knows when to refresh.
class Texture : public TextureBase {
public:
    static constexpr int maxSize = 16384;

    // Starts fully transparent black. Throws std::invalid_argument unless 1 <= width, height <= maxSize.
    Texture(int width, int height, std::string name = {});
    Texture(int width, int height, std::vector<Color32> pixels, std::string name = {});
    ~Texture() override;

    Texture(const Texture& other);
    // Takes the pixels; the new texture is still an asset of its own.
    Texture(Texture&& other) noexcept;
    Texture& operator=(const Texture& other);

    const char* typeName() const override { return "Texture2D"; }

    // Whether the GPU copy carries a full mipmap chain, rebuilt at every upload.
    bool mipmaps() const { return mipmaps_; }
    void setMipmaps(bool on) { mipmaps_ = on; }

    // Whether the CPU copy stays after an upload (the default). A copy of a texture keeps its pixels.
    bool keepsPixels() const { return keepsPixels_; }
    void setKeepsPixels(bool keep) { keepsPixels_ = keep; }
    // Bytes of pixels held in main memory: 0 while only the GPU holds them.
    size_t cpuBytes() const { return pixels_.capacity() * sizeof(Color32); }
    bool hasCpuPixels() const { return !onGpuOnly_; }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Both throw std::out_of_range outside the image.
    Color32 getPixel(int x, int y) const;
    void setPixel(int x, int y, Color32 c);

    const std::vector<Color32>& pixels() const { return cpuPixels(); }
    // Throws std::invalid_argument unless pixels.size() == width * height.
    void setPixels(std::vector<Color32> pixels);
    Color32* data() {
        ++version_;
        return writablePixels().data();
    }
    const Color32* data() const { return cpuPixels().data(); }
    Color32* row(int y) {
        ++version_;
        return writablePixels().data() + static_cast<size_t>(y) * width_;
    }
    const Color32* row(int y) const { return cpuPixels().data() + static_cast<size_t>(y) * width_; }

    Color sample(float u, float v) const {
        return filter_ == FilterMode::Point ? pointTexel(u, v).toColor() : bilinearSample(u, v);
    }
    // The two halves of sample(), for pixel loops that pick the filter once.
    Color32 pointTexel(float u, float v) const;
    Color bilinearSample(float u, float v) const;
    void fill(Color32 c);
    uint64_t version() const { return version_; }
    // For writers that change pixels through a pointer they kept.
    void markChanged() { ++version_; }

    // Copies a block of `src` without blending; the parts that fall outside either image are skipped.
    void copyRegion(const Texture& src, int srcX, int srcY, int width, int height, int dstX, int dstY);
    // Copies all pixels of a texture of the same size (std::invalid_argument otherwise).
    void copyPixelsFrom(const Texture& src);

private:
    const std::vector<Color32>& cpuPixels() const {
        if (onGpuOnly_) readBackPixels();
        return pixels_;
    }
    std::vector<Color32>& writablePixels() {
        if (onGpuOnly_) readBackPixels();
        return pixels_;
    }
    [[gnu::cold]] void readBackPixels() const;
    // For the device, right after an upload.
    void dropPixels();
    // The pixels are about to be replaced as a whole: nothing to read back.
    void takeNewPixels();
    void checkPixel(int x, int y) const;
    float texelCoord(float t, int size, float offset) const;
    float foldFarCoord(float x, int size) const;
    int wrapIndex(int i, int size) const;

    mutable std::vector<Color32> pixels_;  // read back in place when only the GPU holds them
    bool mipmaps_ = false;
    mutable bool keepsPixels_ = true;
    mutable bool onGpuOnly_ = false;
    uint64_t version_ = 1;

    friend class GraphicsDevice;
    GpuPart<GpuTexture> gpu_;
};

using TexturePtr = std::shared_ptr<Texture>;

// A rectangle of texture pixels in normalized texture coordinates (0..1 across the texture).
inline Rect normalizedRect(const Texture& texture, const Rect& pixels) {
    float w = static_cast<float>(texture.width()), h = static_cast<float>(texture.height());
    return {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
}

// Sampling runs once per drawn pixel, so it lives here to be inlined into the drawing loops.

namespace texture_detail {

// floor() for values already limited to a small range; the library call costs more than the rest.
inline int floorToInt(float x) {
    int i = static_cast<int>(x);
    return i - (x < static_cast<float>(i) ? 1 : 0);
}

}  // namespace texture_detail

// A normalized coordinate in texel units, limited to where the int conversion is safe.
inline float Texture::texelCoord(float t, int size, float offset) const {
    float x = t * static_cast<float>(size) - offset;
    if (!(std::fabs(x) < 1e7f)) return foldFarCoord(x, size);
    if (wrap_ == WrapMode::Clamp) return std::clamp(x, -1.0f, static_cast<float>(size));
    return x;
}

inline int Texture::wrapIndex(int i, int size) const {
    if (wrap_ == WrapMode::Repeat) {
        i %= size;
        return i < 0 ? i + size : i;
    }
    return std::clamp(i, 0, size - 1);
}

[[gnu::always_inline]] inline Color32 Texture::pointTexel(float u, float v) const {
    int x = wrapIndex(texture_detail::floorToInt(texelCoord(u, width_, 0.0f)), width_);
    int y = wrapIndex(texture_detail::floorToInt(texelCoord(v, height_, 0.0f)), height_);
    return cpuPixels()[static_cast<size_t>(y) * width_ + x];
}

[[gnu::always_inline]] inline Color Texture::bilinearSample(float u, float v) const {
    float fx = texelCoord(u, width_, 0.5f), fy = texelCoord(v, height_, 0.5f);
    int x0 = texture_detail::floorToInt(fx), y0 = texture_detail::floorToInt(fy);
    float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    int xa = wrapIndex(x0, width_), xb = wrapIndex(x0 + 1, width_);
    const Color32* rowA = row(wrapIndex(y0, height_));
    const Color32* rowB = row(wrapIndex(y0 + 1, height_));
    // Weights on the 0..255 values, scaled to 0..1 once at the end.
    float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
    auto mix = [&](uint8_t Color32::*channel) {
        return (w00 * (rowA[xa].*channel) + w10 * (rowA[xb].*channel) + w01 * (rowB[xa].*channel) +
                w11 * (rowB[xb].*channel)) *
               (1.0f / 255.0f);
    };
    return {mix(&Color32::r), mix(&Color32::g), mix(&Color32::b), mix(&Color32::a)};
}

}  // namespace engine
