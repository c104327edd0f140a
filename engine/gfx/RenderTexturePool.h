#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/gfx/RenderTexture.h"

namespace engine {

// Temporary render targets for passes that need scratch images within a frame, keyed by descriptor.
//
// get() hands out a released target of an equal descriptor when there is one, else a new one; its
// pixels are whatever the previous user left (clear it if that matters), and its filter and wrap
// modes are reset to the descriptor's filter and Clamp. A released target that stays unused for
// `expiryFrames` calls of endFrame() is freed, GPU memory and all; clear() frees every released
// target at once. Main thread only.
class RenderTexturePool {
public:
    static constexpr int defaultExpiryFrames = 3;

    explicit RenderTexturePool(int expiryFrames = defaultExpiryFrames);

    // Throws std::invalid_argument for a descriptor out of its domain.
    RenderTexturePtr get(const RenderTextureDescriptor& descriptor);
    RenderTexturePtr get(int width, int height, bool hasDepth = false);
    // Throws std::invalid_argument for a target that this pool did not hand out or that was already
    // released; a null pointer is ignored.
    void release(const RenderTexturePtr& texture);
    // Counts a frame and frees what has been unused for too long.
    void endFrame();
    // Drops the released targets; targets still in use stay valid and may still be released.
    void clear();

    size_t inUseCount() const { return inUse_.size(); }
    size_t freeCount() const;

private:
    struct Released {
        RenderTexturePtr texture;
        uint64_t frame;  // when it was released
    };

    int expiryFrames_;
    uint64_t frame_ = 0;
    std::vector<RenderTexturePtr> inUse_;
    std::unordered_map<RenderTextureDescriptor, std::vector<Released>, RenderTextureDescriptorHash> free_;
};

}  // namespace engine
