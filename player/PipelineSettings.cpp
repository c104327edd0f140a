/*
 * Registers the shell's feature and volume types, then loads the settings package either from
 * inside the application package or from a plain file, and makes the pipeline found in it current.
 * Both routes fill the same load result, so the checks after them are shared. Failures end in a
 * log line and leave the current pipeline untouched.
 */
#include "player/PipelineSettings.h"

#include <filesystem>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/net/ApplicationPackage.h"
#include "engine/net/LocalUrl.h"
#include "engine/pipeline/RenderPipelineFormat.h"
#include "shell/render/pipeline/RenderFeatures.h"
#include "shell/render/pipeline/VolumeComponents.h"

namespace player {

void loadPipelineSettings(engine::Engine& engine) {
    registerShellRenderFeatures();
    registerShellVolumeComponents();
    const std::string path = engine.application().streamingAssetsPath() + "/" + kPipelinePackage;
    engine::PackageLoad load;
    // The scheme of the path decides the route, not the platform option.
    if (engine::urlScheme(path) == "jar") {
        // On phones the streaming assets are entries of the application package.
        try {
            const engine::PackageUrl url = engine::PackageUrl::parse(path);
            const engine::ApplicationPackage application(url.packagePath);
            // A game without the package is normal, so this returns silently, as the file route
            // does.
            if (!application.contains(url.entry)) return;
            load = engine::AssetPackage::loadFromMemory(application.read(url.entry), path);
        } catch (const std::exception& e) {
            engine.log().error(std::string("the pipeline settings are left out: ") + e.what());
            return;
        }
    } else {
        // The error code keeps a failed lookup from throwing; it then counts as no package.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return;
        load = engine::AssetPackage::loadFromFile(path);
    }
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
        // Caught here so that the package is still unloaded below.
        engine.log().error(std::string("the pipeline settings are left out: ") + e.what());
    }
    load->unload();
}

}  // namespace player
