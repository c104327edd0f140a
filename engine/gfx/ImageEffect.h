#pragma once

#include <memory>

namespace engine {

class RenderTexture;
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// A component on a camera's object that works on the camera's finished image: the camera hands
// every enabled one, in component order, the image so far as `source` and a target of the same
// size as `destination`, which the effect must fill (Graphics::blit, typically). What the last
// effect writes is what the camera shows. Both textures are the camera's temporaries, valid for
// the call only: an effect that keeps one past the call sees it reused.
class ImageEffect {
public:
    virtual ~ImageEffect() = default;
    virtual void onRenderImage(const RenderTexturePtr& source, const RenderTexturePtr& destination) = 0;
};

}  // namespace engine
