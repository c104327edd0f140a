#include "engine/pipeline/RenderPipelineAsset.h"

namespace engine {

namespace {
std::shared_ptr<RenderPipelineAsset>& current() {
    static std::shared_ptr<RenderPipelineAsset> asset;
    return asset;
}
}  // namespace

std::shared_ptr<RenderPipelineAsset> GraphicsSettings::currentRenderPipeline() { return current(); }

void GraphicsSettings::setCurrentRenderPipeline(std::shared_ptr<RenderPipelineAsset> asset) {
    current() = std::move(asset);
}

}  // namespace engine
