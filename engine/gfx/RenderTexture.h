#pragma once

#include <memory>
#include <string>

#include "engine/gfx/Texture.h"

namespace engine {

// A texture that passes and cameras draw into. Same pixel layout as Texture (row 0 on top);
// the depth flag records whether the target was asked for with a depth buffer.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, bool hasDepth = false, std::string name = {});

    bool hasDepth() const { return hasDepth_; }

private:
    bool hasDepth_;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace engine
