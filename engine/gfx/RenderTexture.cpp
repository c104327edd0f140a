#include "engine/gfx/RenderTexture.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, bool hasDepth, std::string name)
    : Texture(width, height, std::move(name)), hasDepth_(hasDepth) {}

}  // namespace engine
