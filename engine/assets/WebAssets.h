#pragma once

#include <memory>
#include <string>

#include "engine/net/WebRequest.h"

namespace engine {

// Web requests whose body is loaded on a worker before the request reads as done, for any URL a
// WebRequest takes. A body that cannot be loaded finishes the request as a DataProcessingError
// (its bytes kept); content<T>() is null then, as after any other failure.

// content<AssetPackage>(): the body loaded as an asset package held in memory.
std::unique_ptr<WebRequest> assetPackageRequest(std::string url);
// content<Texture>(): the body decoded (PNG or JPEG), named after the URL's file name without
// its extension.
std::unique_ptr<WebRequest> textureRequest(std::string url);

// "a/b/c.png?x=1" -> "c".
std::string textureNameOfUrl(const std::string& url);

}  // namespace engine
