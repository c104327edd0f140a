/*
 * Builds four 4x4 textures of one colour each and hands them out by name. The first call creates
 * all four, whichever name it asks for; later calls just compare names and share the same objects.
 */
#include "engine/gfx/BuiltinTextures.h"

#include "engine/gfx/Texture.h"

namespace engine {

namespace {

std::shared_ptr<Texture> solid(Color32 colour, const char* name) {
    auto texture = std::make_shared<Texture>(4, 4, std::vector<Color32>(16, colour), name);
    texture->setFilterMode(FilterMode::Point);
    return texture;
}

}  // namespace

std::shared_ptr<Texture> builtinTexture(std::string_view name) {
    static const std::shared_ptr<Texture> white = solid({255, 255, 255, 255}, "white");
    static const std::shared_ptr<Texture> black = solid({0, 0, 0, 255}, "black");
    static const std::shared_ptr<Texture> gray = solid({128, 128, 128, 255}, "gray");
    // Read as c / 127.5 - 1 per channel, this is about (0, 0, 1).
    static const std::shared_ptr<Texture> bump = solid({128, 128, 255, 255}, "bump");
    if (name == "black") return black;
    if (name == "gray") return gray;
    if (name == "bump") return bump;
    return white;
}

}  // namespace engine
