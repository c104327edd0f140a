#pragma once

#include <cstddef>
#include <vector>

#include "engine/gfx/RenderTexture.h"

namespace engine {

// Temporary render targets for passes that need scratch images within a frame.
// get() hands out a released target of the same size and depth flag when there is one, else a new
// one; its pixels are whatever the previous user left (clear it if that matters), and its filter and
// wrap modes are reset to Bilinear and Clamp. Released targets stay in the pool until clear().
class RenderTexturePool {
public:
    RenderTexturePtr get(int width, int height, bool hasDepth = false);
    // Throws std::invalid_argument for a target that this pool did not hand out or that was already
    // released; a null pointer is ignored.
    void release(const RenderTexturePtr& texture);
    // Drops the released targets; targets still in use stay valid and may still be released.
    void clear();

    size_t inUseCount() const { return inUse_.size(); }
    size_t freeCount() const { return free_.size(); }

private:
    std::vector<RenderTexturePtr> inUse_;
    std::vector<RenderTexturePtr> free_;
};

}  // namespace engine
