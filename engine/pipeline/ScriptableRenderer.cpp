/*
 * Turns the renderer data's feature list into one sorted pass list per camera and walks it with a
 * single cursor, next_. setupCamera fills the list and rewinds the cursor, each runStage call
 * advances it to the bound of its stage, and finishCamera cleans up the passes behind it and
 * empties the list. The stages must therefore be run in frame order between those two calls. Calls
 * into passes, and AddRenderPasses, go through guardedCall under a label naming the type and the
 * operation.
 */
#include "engine/pipeline/ScriptableRenderer.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Guard.h"
#include "engine/pipeline/CommandBuffer.h"
#include "engine/pipeline/FrameCapture.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/pipeline/ScriptableRenderContext.h"
#include "engine/pipeline/ScriptableRenderPass.h"
#include "engine/pipeline/ScriptableRendererFeature.h"

namespace engine {

ScriptableRenderer::ScriptableRenderer(std::shared_ptr<ScriptableRendererData> data)
    : data_(std::move(data)) {
    // Clearing a vector keeps its capacity, so later cameras refill this block without allocating.
    passes_.reserve(32);
}

// Builds inactive features too, and records null entries as well, so that built_ matches the
// data's list index by index.
void ScriptableRenderer::build() {
    built_.clear();
    if (!data_) return;
    for (const auto& feature : data_->rendererFeatures) {
        if (feature) feature->settingsChanged();
        built_.push_back(feature.get());
    }
}

// Compares by position and returns early when nothing changed. Otherwise only newcomers are built:
// with built_ at {A, B} and the data now at {B, C}, C alone is built and built_ becomes {B, C}.
// The caller has checked data_.
void ScriptableRenderer::createNewFeatures() {
    const auto& features = data_->rendererFeatures;
    bool same = features.size() == built_.size();
    for (size_t i = 0; same && i < features.size(); ++i) same = features[i].get() == built_[i];
    if (same) return;
    std::vector<const ScriptableRendererFeature*> before;
    before.swap(built_);
    for (const auto& feature : features) {
        if (feature && std::find(before.begin(), before.end(), feature.get()) == before.end()) {
            feature->settingsChanged();
        }
        built_.push_back(feature.get());
    }
}

void ScriptableRenderer::EnqueuePass(std::shared_ptr<ScriptableRenderPass> pass) {
    if (pass) passes_.push_back(std::move(pass));
}

int ScriptableRenderer::stageEnd(CameraEvent event) {
    switch (event) {
        case CameraEvent::BeforeRendering:
            return RenderPassEvent::AfterRenderingPrePasses;
        case CameraEvent::AfterDepthTexture:
            return RenderPassEvent::AfterRenderingOpaques;
        case CameraEvent::AfterOpaque:
            return RenderPassEvent::AfterRenderingTransparents;
        case CameraEvent::AfterTransparent:
            return RenderPassEvent::AfterRendering;
        case CameraEvent::AfterRendering:
            break;
    }
    // The last stage has no later one to leave passes to, so its bound is the largest int.
    return std::numeric_limits<int>::max();
}

void ScriptableRenderer::setupCamera(RenderingData& renderingData) {
    // Cleared before the data_ check, so a renderer without data has no passes to run.
    passes_.clear();
    next_ = 0;
    cameraColorTarget_ = RenderTargetIdentifier::cameraTarget();
    descriptor_ = renderingData.cameraData.cameraTargetDescriptor;
    if (!data_) return;
    createNewFeatures();
    Log& log = Engine::current().log();
    for (const auto& feature : data_->rendererFeatures) {
        if (!feature || !feature->isActive()) continue;
        guardedCall(
            log, [&feature] { return std::string(feature->typeName()) + ".AddRenderPasses"; },
            [&] { feature->AddRenderPasses(*this, renderingData); });
    }
    // Stable by insertion: a frame has few passes, and std::stable_sort would allocate its buffer.
    for (size_t i = 1; i < passes_.size(); ++i) {
        // The strict comparison leaves equal events in enqueue order: events 5, 3, 5 become 3, 5,
        // 5 with the first 5 still ahead of the second.
        for (size_t k = i; k > 0 && passes_[k]->renderPassEvent < passes_[k - 1]->renderPassEvent; --k) {
            std::swap(passes_[k], passes_[k - 1]);
        }
    }
}

void ScriptableRenderer::runStage(CameraEvent event, ScriptableRenderContext& context,
                                  RenderingData& renderingData) {
    const int end = stageEnd(event);
    Log& log = Engine::current().log();
    // The bound is exclusive: a pass whose event equals it waits for the next stage.
    while (next_ < passes_.size() && passes_[next_]->renderPassEvent < end) {
        // The cursor moves before the pass is called, so a pass that throws still counts as run
        // and gets its FrameCleanup.
        ScriptableRenderPass& pass = *passes_[next_++];
        guardedCall(
            log, [&pass] { return std::string(pass.typeName()) + ".Execute"; },
            [&] {
                if (FrameCapture* capture = context.capture()) capture->pass(pass);
                {
                    PooledCommandBuffer cmd;
                    // A pass object can be enqueued again for another camera, so its earlier
                    // target and clear must not carry over.
                    pass.resetTarget();
                    pass.Configure(*cmd, descriptor_);
                    // The target is bound before the clear is recorded, so the clear applies to
                    // the configured target.
                    if (pass.hasConfiguredTarget()) cmd->setRenderTarget(pass.configuredTarget());
                    if (pass.clearsColor() || pass.clearsDepth()) {
                        cmd->clearRenderTarget(pass.clearsDepth(), pass.clearsColor(), pass.clearValue());
                    }
                    // Executed ahead of the pass's own Execute, which then draws with the target
                    // and clear already applied.
                    context.ExecuteCommandBuffer(*cmd);
                }
                pass.Execute(context, renderingData);
            });
    }
}

void ScriptableRenderer::finishCamera(ScriptableRenderContext& context) {
    Log& log = Engine::current().log();
    if (FrameCapture* capture = context.capture()) capture->passesDone();
    PooledCommandBuffer cmd;
    // Stops at next_: passes that no stage reached were never configured and get no cleanup.
    for (size_t i = 0; i < next_; ++i) {
        ScriptableRenderPass& pass = *passes_[i];
        guardedCall(
            log, [&pass] { return std::string(pass.typeName()) + ".FrameCleanup"; },
            [&] { pass.FrameCleanup(*cmd); });
    }
    context.ExecuteCommandBuffer(*cmd);
    passes_.clear();
    next_ = 0;
}

}  // namespace engine
