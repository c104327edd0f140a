#pragma once

#include <memory>
#include <vector>

#include "engine/gfx/CameraHooks.h"
#include "engine/pipeline/RenderTargetIdentifier.h"
#include "engine/pipeline/RenderingData.h"

namespace engine {

class ScriptableRenderContext;
class ScriptableRenderPass;
class ScriptableRendererData;
class ScriptableRendererFeature;

// Draws cameras with the features of one renderer data. For each camera: setupCamera asks every
// active feature for its passes and sorts them by event (ties keep their order); runStage runs
// the passes whose event falls in a built-in stage of the frame; finishCamera runs their
// FrameCleanup and forgets them. Main thread.
class ScriptableRenderer {
public:
    explicit ScriptableRenderer(std::shared_ptr<ScriptableRendererData> data);

    const std::shared_ptr<ScriptableRendererData>& data() const { return data_; }
    // Runs Create of every feature (the renderer is built); features added later are built
    // when the next camera is set up.
    void build();

    void EnqueuePass(std::shared_ptr<ScriptableRenderPass> pass);
    const RenderTargetIdentifier& cameraColorTarget() const { return cameraColorTarget_; }
    const RenderTextureDescriptor& cameraTargetDescriptor() const { return descriptor_; }

    void setupCamera(RenderingData& renderingData);
    // The passes of the stage that ends at `event` of the frame.
    void runStage(CameraEvent event, ScriptableRenderContext& context, RenderingData& renderingData);
    void finishCamera(ScriptableRenderContext& context);

    // The passes enqueued for the camera being drawn, in the order they run.
    const std::vector<std::shared_ptr<ScriptableRenderPass>>& activePasses() const { return passes_; }

    // The first pass event that runs after `event`'s stage (the stages' bounds).
    static int stageEnd(CameraEvent event);

private:
    // Features that joined the list since the last frame are built.
    void createNewFeatures();

    std::shared_ptr<ScriptableRendererData> data_;
    std::vector<const ScriptableRendererFeature*> built_;
    std::vector<std::shared_ptr<ScriptableRenderPass>> passes_;
    size_t next_ = 0;  // the first pass not run yet
    RenderTargetIdentifier cameraColorTarget_;
    RenderTextureDescriptor descriptor_;
};

}  // namespace engine
