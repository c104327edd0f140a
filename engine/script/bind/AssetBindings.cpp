// Asset packages and what they hold: texts, bytes, textures and sprites. Packages are plain
// objects, textures and sprites assets; both are shared between native owners and scripts.
#include <tuple>
#include <utility>

#include "engine/assets/AssetPackage.h"
#include "engine/core/FileStream.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Sprite.h"
#include "engine/gfx/Texture.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"

namespace engine::script {

namespace {

// (package, nil) or (nil, error text), as Lua's own io functions answer.
std::tuple<std::shared_ptr<AssetPackage>, std::optional<std::string>> answer(PackageLoad load) {
    // A load that tests true carries the package; the empty optional is what becomes the nil in
    // second place.
    if (load) return {load.package, std::nullopt};
    // A failed load is returned, not thrown, unlike the ScriptError cases below. A script writes
    // local p, err = LoadFromFile(path) and tests p, with no need for pcall.
    return {nullptr, load.error};
}

}  // namespace

// Texture and Sprite name Object as their base, and the scene group registers Object, so this
// group has to come after that one.
void registerAssetClasses(ScriptState& state) {
    // Filter and wrap modes are read as ints but set through their enum types. Pixels are held as
    // Color32 and converted to and from Color at this boundary.
    state.beginClass<Texture>("Engine.Texture2D")
        .base<Object>()
        .staticMethod<[](int w, int h) { return std::make_shared<Texture>(w, h); }>("New")
        .readonly<[](const Texture& t) { return t.width(); }>("width")
        .readonly<[](const Texture& t) { return t.height(); }>("height")
        .property<[](const Texture& t) { return static_cast<int>(t.filterMode()); },
                  [](Texture& t, FilterMode mode) { t.setFilterMode(mode); }>("filterMode")
        .property<[](const Texture& t) { return static_cast<int>(t.wrapMode()); },
                  [](Texture& t, WrapMode mode) { t.setWrapMode(mode); }>("wrapMode")
        .method<[](const Texture& t, int x, int y) {
            // The bounds test comes before getPixel, so a bad coordinate ends as a script error
            // and not as a read outside the image.
            if (!t.contains(x, y)) throw ScriptError("pixel out of range");
            return t.getPixel(x, y).toColor();
        }>("GetPixel")
        .method<[](Texture& t, int x, int y, const Color& c) {
            // Throwing before the write leaves the texture unchanged when the coordinate is bad.
            if (!t.contains(x, y)) throw ScriptError("pixel out of range");
            t.setPixel(x, y, Color32::from(c));
        }>("SetPixel")
        // The texture as PNG file bytes, in a Lua string.
        .method<[](const Texture& t) {
            std::vector<uint8_t> png = ImageCodec::encodePng(t);
            // Copying by iterator range keeps the full length. PNG data contains zero bytes: the
            // four length bytes right after the 8-byte signature are 0, 0, 0, 13, so a copy that
            // stopped at the first zero would keep only 8 bytes.
            return std::string(png.begin(), png.end());
        }>("EncodeToPNG")
        .end();

    // Create has two forms, chosen by the arguments: a texture alone, or a texture and the Rect to
    // use from it.
    state.beginClass<Sprite>("Engine.Sprite")
        .base<Object>()
        .staticMethod<[](const TexturePtr& texture) {
            // An empty pointer is refused here, so the Sprite constructor does not have to meet
            // one from this path.
            if (!texture) throw ScriptError("a sprite needs a texture");
            return std::make_shared<Sprite>(texture);
        },
                      [](TexturePtr texture, const Rect& rect) {
                          // This test must stay ahead of the move below, because a moved-from
                          // shared_ptr is empty.
                          if (!texture) throw ScriptError("a sprite needs a texture");
                          return std::make_shared<Sprite>(std::move(texture), rect);
                      }>("Create")
        .readonly<&Sprite::texture>("texture")
        .readonly<&Sprite::rect>("rect")
        .property<&Sprite::pivot, &Sprite::setPivot>("pivot")
        .property<&Sprite::pixelsPerUnit, &Sprite::setPixelsPerUnit>("pixelsPerUnit")
        .end();

    // The three loaders differ only in their source; all pass their PackageLoad through answer, so
    // scripts handle failure the same way for each.
    state.beginClass<AssetPackage>("Engine.AssetPackage")
        .staticMethod<[](const std::string& path) { return answer(AssetPackage::loadFromFile(path)); }>(
            "LoadFromFile")
        .staticMethod<[](Bytes bytes) {
            // The bytes are copied into a vector of their own, so the package does not depend on
            // the memory behind the script's argument.
            return answer(AssetPackage::loadFromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        }>("LoadFromMemory")
        // The package reads through the stream from then on and closes it when unloaded.
        .staticMethod<[](std::shared_ptr<FileStream> stream) {
            return answer(AssetPackage::loadFromStream(std::move(stream)));
        }>("LoadFromStream")
        .readonly<&AssetPackage::name>("name")
        .readonly<&AssetPackage::isLoaded>("isLoaded")
        .method<&AssetPackage::unload>("Unload")
        .method<[](const AssetPackage& p, const std::string& name) { return p.contains(name); }>("Contains")
        .method<[](const AssetPackage& p) {
            // The list is a snapshot of names in the order of entries(). Later changes to the
            // package do not show in it, and a package without entries gives an empty list.
            std::vector<std::string> names;
            for (const auto& e : p.entries()) names.push_back(e.name);
            return names;
        }>("GetAllAssetNames")
        .method<&AssetPackage::loadText>("LoadText")
        .method<&AssetPackage::loadBytes>("LoadBytes")
        .method<&AssetPackage::loadTexture>("LoadTexture")
        .method<[](AssetPackage& p, const std::string& name) -> SpritePtr {
            TexturePtr texture = p.loadTexture(name);
            // Without a texture the script gets a null sprite instead of an error, unlike Create.
            // The asset name is handed on to the new sprite.
            return texture ? std::make_shared<Sprite>(std::move(texture), Vec2{0.5f, 0.5f}, name) : nullptr;
        }>("LoadSprite")
        .end();
}

}  // namespace engine::script
