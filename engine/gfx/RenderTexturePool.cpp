/*
 * Moves render targets between the list of those handed out and per-descriptor lists of released
 * ones. release() stamps a target with the frame count, which only endFrame() advances. Without
 * endFrame() calls nothing expires.
 */
#include "engine/gfx/RenderTexturePool.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

// At least 1: a negative count cast to unsigned in endFrame() would never expire anything.
RenderTexturePool::RenderTexturePool(int expiryFrames) : expiryFrames_(std::max(1, expiryFrames)) {}

RenderTexturePtr RenderTexturePool::get(const RenderTextureDescriptor& descriptor) {
    RenderTexturePtr texture;
    auto match = free_.find(descriptor);
    // get() and endFrame() leave emptied lists under their key, so a found key may hold nothing.
    if (match != free_.end() && !match->second.empty()) {
        // The most recently released first: it is the likeliest to be warm.
        texture = std::move(match->second.back().texture);
        match->second.pop_back();
        texture->setFilterMode(descriptor.filterMode);
        texture->setWrapMode(WrapMode::Clamp);
    } else {
        texture = std::make_shared<RenderTexture>(descriptor, "TempBuffer");
    }
    inUse_.push_back(texture);
    return texture;
}

RenderTexturePtr RenderTexturePool::get(int width, int height, bool hasDepth) {
    return get(RenderTextureDescriptor{width, height, RenderTextureFormat::ARGB32, hasDepth ? 24 : 0});
}

void RenderTexturePool::release(const RenderTexturePtr& texture) {
    if (!texture) return;
    auto it = std::find(inUse_.begin(), inUse_.end(), texture);
    if (it == inUse_.end()) {
        // Only picks the message: a second release after expiry or clear() reads as not taken from
        // this pool.
        auto found = free_.find(texture->descriptor());
        bool twice =
            found != free_.end() && std::any_of(found->second.begin(), found->second.end(),
                                                [&](const Released& r) { return r.texture == texture; });
        throw std::invalid_argument(twice ? "render texture released twice"
                                          : "render texture was not taken from this pool");
    }
    // The last entry fills the gap, as the order of inUse_ means nothing.
    free_[texture->descriptor()].push_back({std::move(*it), frame_});
    *it = std::move(inUse_.back());
    inUse_.pop_back();
}

void RenderTexturePool::endFrame() {
    ++frame_;
    for (auto& [descriptor, list] : free_) {
        // With an expiry of 3, a target released at frame 5 stays at 6 and 7 and goes at 8.
        std::erase_if(list, [&](const Released& r) {
            return frame_ - r.frame >= static_cast<uint64_t>(expiryFrames_);
        });
    }
}

void RenderTexturePool::clear() {
    free_.clear();
}

size_t RenderTexturePool::freeCount() const {
    size_t n = 0;
    for (const auto& [descriptor, list] : free_) n += list.size();
    return n;
}

}  // namespace engine
