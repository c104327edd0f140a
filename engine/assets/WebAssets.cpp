/*
 * Builds GET requests that carry a decoder, which turns the body into a std::any holding a package
 * or a texture. Textures take their name from the URL.
 */
#include "engine/assets/WebAssets.h"

#include <stdexcept>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ShaderLibrary.h"

namespace engine {

std::unique_ptr<WebRequest> assetPackageRequest(std::string url) {
    // The decoder runs on a worker: it registers the shaders with the library of the engine asking.
    Engine* engine = Engine::currentOrNull();
    // Fetched here, on the calling thread; the captured shared_ptr keeps the library alive until
    // the decoder is done with it. Without an engine it is null.
    std::shared_ptr<ShaderLibrary> shaders = engine ? engine->services().share<ShaderLibrary>() : nullptr;
    return WebRequest::get(std::move(url),
                           [shaders](const std::vector<uint8_t>& body, const std::string& from) -> std::any {
                               PackageLoad load = AssetPackage::loadFromMemory(body, from, shaders.get());
                               // Throwing is how a failed load reaches the request as a data
                               // processing error.
                               if (!load) throw std::runtime_error(load.error);
                               return load.package;
                           });
}

std::unique_ptr<WebRequest> textureRequest(std::string url) {
    return WebRequest::get(std::move(url),
                           [](const std::vector<uint8_t>& body, const std::string& from) -> std::any {
                               return ImageCodec::decode(body, textureNameOfUrl(from));
                           });
}

std::string textureNameOfUrl(const std::string& url) {
    // The query goes first, as it may hold '/' or '.' itself.
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string leaf =
        path.substr(path.find_last_of("/!") == std::string::npos ? 0 : path.find_last_of("/!") + 1);
    size_t dot = leaf.rfind('.');
    // "c.tar.gz" gives "c.tar"; ".png" keeps its leading dot and stays whole.
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

}  // namespace engine
