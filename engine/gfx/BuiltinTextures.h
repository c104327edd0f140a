#pragma once

#include <memory>
#include <string_view>

namespace engine {

class Texture;

// The small textures a shader property can default to: "white", "black", "gray" and "bump"
// (a flat normal map). Anything else answers white. Shared for the life of the process.
std::shared_ptr<Texture> builtinTexture(std::string_view name);

}  // namespace engine
