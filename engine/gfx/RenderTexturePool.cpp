#include "engine/gfx/RenderTexturePool.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

RenderTexturePtr RenderTexturePool::get(int width, int height, bool hasDepth) {
    auto match = std::find_if(free_.begin(), free_.end(), [&](const RenderTexturePtr& t) {
        return t->width() == width && t->height() == height && t->hasDepth() == hasDepth;
    });
    RenderTexturePtr texture;
    if (match != free_.end()) {
        texture = std::move(*match);
        free_.erase(match);
        texture->setFilterMode(FilterMode::Bilinear);
        texture->setWrapMode(WrapMode::Clamp);
    } else {
        texture = std::make_shared<RenderTexture>(width, height, hasDepth, "TempBuffer");
    }
    inUse_.push_back(texture);
    return texture;
}

void RenderTexturePool::release(const RenderTexturePtr& texture) {
    if (!texture) return;
    auto it = std::find(inUse_.begin(), inUse_.end(), texture);
    if (it == inUse_.end()) {
        bool twice = std::find(free_.begin(), free_.end(), texture) != free_.end();
        throw std::invalid_argument(twice ? "render texture released twice"
                                          : "render texture was not taken from this pool");
    }
    free_.push_back(std::move(*it));
    inUse_.erase(it);
}

void RenderTexturePool::clear() {
    free_.clear();
}

}  // namespace engine
