/*
 * Holds the process-wide current pipeline settings and bounds the render scale.
 */
#include "engine/pipeline/RenderPipelineAsset.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::shared_ptr<RenderPipelineAsset>& current() {
    static std::shared_ptr<RenderPipelineAsset> asset;
    return asset;
}
}  // namespace

void RenderPipelineAsset::setRenderScale(float scale) {
    // The finite test comes first because clamp would let NaN through: NaN gives 1, 0.05 gives
    // 0.1, 3 gives 1.
    renderScale_ = std::isfinite(scale) ? std::clamp(scale, 0.1f, 1.0f) : 1.0f;
}

std::shared_ptr<RenderPipelineAsset> GraphicsSettings::currentRenderPipeline() {
    return current();
}

void GraphicsSettings::setCurrentRenderPipeline(std::shared_ptr<RenderPipelineAsset> asset) {
    current() = std::move(asset);
}

}  // namespace engine
