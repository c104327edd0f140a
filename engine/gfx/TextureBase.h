#pragma once

#include "engine/core/Asset.h"

namespace engine {

// Trilinear also blends between mipmap levels on the GPU; the CPU sampler reads it as Bilinear.
enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };

// What every texture a shader samples has: a size and how it is sampled. The two kinds are images
// kept in main memory and uploaded (Texture) and images that live on the GPU (RenderTexture);
// materials and the device take either.
class TextureBase : public Asset {
public:
    enum class Kind { Image, Render };

    Kind kind() const { return kind_; }
    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode() const { return filter_; }
    void setFilterMode(FilterMode mode) { filter_ = mode; }
    WrapMode wrapMode() const { return wrap_; }
    void setWrapMode(WrapMode mode) { wrap_ = mode; }
    // Four bytes a pixel, in main memory or on the GPU.
    size_t memoryBytes() const override { return static_cast<size_t>(width_) * height_ * 4; }

protected:
    TextureBase(Kind kind, int width, int height, FilterMode filter = FilterMode::Bilinear)
        : kind_(kind), width_(width), height_(height), filter_(filter) {}
    TextureBase(const TextureBase&) = default;
    TextureBase& operator=(const TextureBase&) = default;

    Kind kind_;
    int width_, height_;
    FilterMode filter_;
    WrapMode wrap_ = WrapMode::Clamp;
};

}  // namespace engine
