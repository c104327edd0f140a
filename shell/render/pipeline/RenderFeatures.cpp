#include "shell/render/pipeline/RenderFeatures.h"

#include <mutex>

#include "engine/pipeline/RendererFeatureRegistry.h"
#include "shell/render/pipeline/CameraBlurRenderFeature.h"
#include "shell/render/pipeline/RadiaBlurVolumeFeature.h"

void registerShellRenderFeatures() {
    // The registry is the process's and refuses a name twice, while every engine and every
    // packed settings file asks for the shell's features.
    static std::once_flag registered;
    std::call_once(registered, [] {
        engine::RendererFeatureRegistry::add<CameraBlurRenderFeature>("CameraBlurRenderFeature");
        engine::RendererFeatureRegistry::add<RadiaBlurVolumeFeature>("RadiaBlurVolumeFeature");
    });
}
