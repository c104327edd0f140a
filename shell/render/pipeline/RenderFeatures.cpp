/*
 * Enters two feature types in the registry under their class names, the keys by which settings can
 * ask for them.
 */
#include "shell/render/pipeline/RenderFeatures.h"

#include "engine/pipeline/RendererFeatureRegistry.h"
#include "shell/render/pipeline/CameraBlurRenderFeature.h"
#include "shell/render/pipeline/RadiaBlurVolumeFeature.h"

void registerShellRenderFeatures() {
    engine::RendererFeatureRegistry::add<CameraBlurRenderFeature>("CameraBlurRenderFeature");
    engine::RendererFeatureRegistry::add<RadiaBlurVolumeFeature>("RadiaBlurVolumeFeature");
}
