#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/Texture.h"

namespace engine {

// A texture's GPU copy: its GL name and what was last uploaded and applied to it.
struct GpuTexture {
    unsigned name = 0;
    uint64_t generation = 0;  // of the device that made the name
    uint64_t version = 0;     // of the pixels uploaded
    int width = 0, height = 0;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
    bool mipmaps = false;
    bool sampled = false;  // filter and wrap applied at least once
};

namespace gl {

GpuTexture* createTexture(uint64_t generation);
void deleteTexture(GpuTexture* gpu);
// Into the texture bound on the active unit, bottom row first (turned over in `scratch`, a band of
// rows at a time), with its mipmaps when it has them.
void uploadTexture(GpuTexture& gpu, const Texture& texture, std::vector<Color32>& scratch);
// Level 0 of the texture, bottom row first, into `out` of its size; the read framebuffer binding is
// left undefined.
void readTexture(const GpuTexture& gpu, Color32* out);
// A new mipmap chain for the texture bound on the active unit, from its level 0.
void generateMipmaps();
// Filter and wrap of the texture bound on the active unit.
void applySampling(FilterMode filter, WrapMode wrap, bool mipmaps);

}  // namespace gl

}  // namespace engine
