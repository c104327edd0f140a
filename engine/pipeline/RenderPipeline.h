#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/CameraStages.h"
#include "engine/pipeline/FrameCapture.h"
#include "engine/pipeline/RenderingData.h"
#include "engine/pipeline/ScriptableRenderContext.h"
#include "engine/pipeline/ScriptableRenderer.h"

namespace engine {

class Engine;
class ScriptableRendererData;

// The scriptable render pipeline in a scene renderer's frames (SceneRenderer::setStages): every
// camera is drawn by the renderer of its renderer data (the camera's rendererIndex, else the
// current pipeline settings' default), which runs the passes its active features enqueue at
// their events. A camera without passes draws as it would without the pipeline. A camera drawn
// from inside another camera's frame is drawn without passes. Main thread.
class RenderPipeline : public CameraStages {
public:
    explicit RenderPipeline(Engine& engine);
    ~RenderPipeline() override;

    float beginCamera(Camera& camera) override;
    void runStage(CameraEvent event, CameraFrame& frame) override;
    void endCamera(Camera& camera) override;

    // The renderer of a renderer data (built, its features' Create run, at first use).
    ScriptableRenderer& rendererOf(const std::shared_ptr<ScriptableRendererData>& data);
    ScriptableRenderContext& context() { return context_; }
    // The rendering data of the camera being drawn (or of the last one).
    const RenderingData& renderingData() const { return renderingData_; }

    // Captures frame `frame` (the engine's frame count while it renders) into the JSON file
    // `path`, written once the frame is over (or by writeCapture()).
    void captureFrame(int64_t frame, std::string path);
    // Writes the capture asked for by captureFrame now (the run ends); false with `error` set
    // (and logged) when the file cannot be written or the run never reached the frame.
    bool writeCapture(std::string* error = nullptr);
    bool captureWritten() const { return written_; }
    // A capture of the next frame rendered, taken by hand (tests, tools).
    void beginCapture(int64_t frame);
    nlohmann::ordered_json finishCapture();

private:
    float setupCamera(Camera& camera);

    Engine& engine_;
    ScriptableRenderContext context_;
    FrameCapture capture_;
    struct Built {
        std::weak_ptr<ScriptableRendererData> data;
        std::unique_ptr<ScriptableRenderer> renderer;
    };
    std::vector<Built> renderers_;
    ScriptableRenderer* current_ = nullptr;
    int depth_ = 0;  // 1 while a camera with passes is drawn
    RenderingData renderingData_;
    int64_t captureFrame_ = -1;
    std::string capturePath_;
    bool written_ = false;
    std::string captureError_;  // why the capture could not be written
};

}  // namespace engine
