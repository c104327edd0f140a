#include "player/PipelineSettings.h"

#include <filesystem>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/pipeline/RenderPipelineFormat.h"
#include "shell/render/pipeline/RenderFeatures.h"
#include "shell/render/pipeline/VolumeComponents.h"

namespace player {

void loadPipelineSettings(engine::Engine& engine) {
    registerShellRenderFeatures();
    registerShellVolumeComponents();
    const std::string path = engine.application().streamingAssetsPath() + "/" + kPipelinePackage;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    engine::PackageLoad load = engine::AssetPackage::loadFromFile(path);
    if (!load) {
        engine.log().error("the pipeline settings are left out: " + load.error);
        return;
    }
    try {
        auto asset = engine::loadRenderPipeline(*load.package, kPipelineEntry);
        if (!asset) {
            engine.log().error(std::string("the pipeline settings are left out: ") + kPipelinePackage +
                               " holds no entry " + kPipelineEntry);
        } else {
            engine::GraphicsSettings::setCurrentRenderPipeline(asset);
        }
    } catch (const engine::RenderPipelineError& e) {
        engine.log().error(std::string("the pipeline settings are left out: ") + e.what());
    }
    load->unload();
}

}  // namespace player
