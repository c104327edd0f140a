#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/pipeline/RenderPipelineAsset.h"

namespace engine {

class AssetPackage;

// Pipeline settings that cannot be read; the message names the settings, the renderer, the
// feature and the key at fault.
class RenderPipelineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pipeline settings as JSON text (the packing tool packs ".pipeline" files as text entries):
//
//   { "renderScale": 1, "defaultRenderer": 0,
//     "renderers": [ { "name": "Forward", "features": [
//         { "type": "RadiaBlurVolumeFeature", "name": "RadialBlur", "active": true,
//           "settings": { "RadialBlurMat": "Hidden/RadiaBlur", "renderPassEvent": 500 } } ] } ] }
//
// Feature types must be registered (RendererFeatureRegistry); each type documents its settings
// keys. "renderScale" (0.1 to 1) defaults to 1, "defaultRenderer" to 0, "active" to true,
// "settings" to none; names default to the type's. Unknown keys are refused. With `build`, every
// feature's Create runs as it is loaded (packing tools check without building).
std::shared_ptr<RenderPipelineAsset> parseRenderPipeline(std::string_view json, const std::string& name,
                                                         bool build = true);

// The settings in the text entry `name` of a package, named after it; nullptr when the package has
// no such entry. Throws RenderPipelineError when the entry is not pipeline settings.
std::shared_ptr<RenderPipelineAsset> loadRenderPipeline(AssetPackage& package, const std::string& name);

}  // namespace engine
