/*
 * Picks a renderer for each camera, prepares its rendering data and runs the renderer's passes at
 * the stages of the camera's frame. beginCamera does the setup and returns the render scale, or 0
 * for a camera that gets no passes; runStage and endCamera then work on the renderer left in
 * current_. Setup is refused while a camera with passes is open, so one RenderingData can serve
 * all cameras in turn. Frame capture runs alongside: a request stores a frame number, setupCamera
 * starts recording when the engine reaches it, and writeCapture turns the recording into a file.
 */
#include "engine/pipeline/RenderPipeline.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/pipeline/VolumeManager.h"

namespace engine {

namespace {

const char* cameraTypeName(CameraType type) {
    switch (type) {
        case CameraType::Game:
            return "Game";
        case CameraType::SceneView:
            return "SceneView";
        case CameraType::Preview:
            return "Preview";
        case CameraType::Reflection:
            return "Reflection";
    }
    return "?";
}

}  // namespace

RenderPipeline::RenderPipeline(Engine& engine) : engine_(engine), context_(GraphicsDevice::current()) {}

RenderPipeline::~RenderPipeline() {
    if (capture_.capturing()) writeCapture();
}

// Entries whose data has gone are dropped before the search. The returned reference survives
// growth of renderers_, because each renderer is held through a unique_ptr.
ScriptableRenderer& RenderPipeline::rendererOf(const std::shared_ptr<ScriptableRendererData>& data) {
    std::erase_if(renderers_, [](const Built& b) { return b.data.expired(); });
    for (Built& b : renderers_) {
        if (b.data.lock() == data) return *b.renderer;
    }
    renderers_.push_back({data, std::make_unique<ScriptableRenderer>(data)});
    renderers_.back().renderer->build();
    return *renderers_.back().renderer;
}

float RenderPipeline::beginCamera(Camera& camera) {
    if (depth_ > 0) return 0;
    const float scale = setupCamera(camera);
    if (scale > 0) depth_ = 1;
    return scale;
}

float RenderPipeline::setupCamera(Camera& camera) {
    // A capture with a path is closed by the first camera set up in another frame. One begun by
    // beginCapture has no path, so it stays open until finishCapture.
    if (capture_.capturing() && !capturePath_.empty() && engine_.time().frameCount() != captureFrame_) {
        writeCapture();
    }
    if (captureFrame_ >= 0 && engine_.time().frameCount() == captureFrame_ && !capture_.capturing()) {
        capture_.begin(captureFrame_);
        context_.setCapture(&capture_);
    }

    // Held for the whole setup, because list below refers into the asset.
    std::shared_ptr<RenderPipelineAsset> asset = GraphicsSettings::currentRenderPipeline();
    if (!asset) return 0;
    int index = asset->defaultRendererIndex;
    if (auto* extra = camera.gameObject()->getComponent<AdditionalCameraData>();
        extra && extra->rendererIndex >= 0) {
        index = extra->rendererIndex;
    }
    const auto& list = asset->rendererDataList();
    // A bad index does not fall back to the default: with two renderers, a rendererIndex of 2
    // leaves the camera without passes.
    if (index < 0 || static_cast<size_t>(index) >= list.size() || !list[static_cast<size_t>(index)]) return 0;
    ScriptableRenderer& renderer = rendererOf(list[static_cast<size_t>(index)]);

    GraphicsDevice* device = GraphicsDevice::current();
    const int width = camera.targetTexture ? camera.targetTexture->width()
                      : device             ? device->frameWidth()
                                           : 0;
    const int height = camera.targetTexture ? camera.targetTexture->height()
                       : device             ? device->frameHeight()
                                            : 0;
    CameraData& cd = renderingData_.cameraData;
    cd.camera = &camera;
    cd.cameraType = camera.cameraType;
    cd.renderScale = camera.cameraType == CameraType::Game ? asset->renderScale() : 1.0f;
    cd.pixelRect = camera.pixelRect(width, height);
    RenderTextureDescriptor& d = cd.cameraTargetDescriptor;
    d = {};
    // A viewport 1279 pixels wide at scale 0.5 gives 639; the lower bound of 1 covers a viewport
    // that rounds down to nothing.
    d.width = std::max(1, static_cast<int>(cd.pixelRect.width * cd.renderScale));
    d.height = std::max(1, static_cast<int>(cd.pixelRect.height * cd.renderScale));
    d.depthBufferBits = 24;
    renderingData_.volumeStack = &VolumeManager::of(engine_).update(camera);

    if (capture_.capturing())
        capture_.beginCamera(camera.gameObject()->name(), cameraTypeName(camera.cameraType));
    renderer.setupCamera(renderingData_);
    // The renderer is finished here because current_ stays null, which leaves endCamera nothing to
    // finish.
    if (renderer.activePasses().empty()) {
        renderer.finishCamera(context_);
        return 0;
    }
    current_ = &renderer;
    return cd.renderScale;
}

void RenderPipeline::runStage(CameraEvent event, CameraFrame& frame) {
    // A different camera drawn inside this one's frame fails the address test, so the open
    // camera's passes do not run for it.
    if (!current_ || &frame.camera != renderingData_.cameraData.camera) return;
    context_.beginCamera(&frame);
    current_->runStage(event, context_, renderingData_);
}

void RenderPipeline::endCamera(Camera& /*camera*/) {
    depth_ = 0;
    // The renderer finishes while context_ still has the frame and its temporaries;
    // context_.endCamera then gives back what is left.
    if (current_) current_->finishCamera(context_);
    context_.endCamera();
    current_ = nullptr;
}

void RenderPipeline::captureFrame(int64_t frame, std::string path) {
    captureFrame_ = frame;
    capturePath_ = std::move(path);
    written_ = false;
}

bool RenderPipeline::writeCapture(std::string* error) {
    if (capturePath_.empty() || written_) return true;
    // A failed write is not tried again; its stored message is handed back instead.
    if (!captureError_.empty()) {
        if (error) *error = captureError_;
        return false;
    }
    const int64_t frames = engine_.time().frameCount();
    // If frame 10 was asked for and the run ended at frame 4, this is an error and no file is
    // written.
    if (!capture_.capturing() && frames < captureFrame_) {
        std::string what = "the frame capture of frame " + std::to_string(captureFrame_) +
                           " was not taken: the run ended after frame " + std::to_string(frames);
        engine_.log().error(what);
        if (error) *error = what;
        return false;
    }
    // A frame in which no camera drew has nothing in it.
    nlohmann::ordered_json doc =
        capture_.capturing()
            ? finishCapture()
            : nlohmann::ordered_json{{"frame", captureFrame_}, {"cameras", nlohmann::ordered_json::array()}};
    std::ofstream out(capturePath_, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << '\n';
    // Closing flushes the buffered text, so a late write error also shows in the test below.
    out.close();
    if (!out) {
        captureError_ = "cannot write the frame capture '" + capturePath_ + "'";
        engine_.log().error(captureError_);
        if (error) *error = captureError_;
        return false;
    }
    engine_.log().log("frame capture of frame " + std::to_string(captureFrame_) + " written to " +
                      capturePath_);
    // Without this reset, a camera set up later in the same frame would start the capture again.
    captureFrame_ = -1;
    written_ = true;
    return true;
}

void RenderPipeline::beginCapture(int64_t frame) {
    captureFrame_ = frame;
    capturePath_.clear();
    written_ = false;
}

nlohmann::ordered_json RenderPipeline::finishCapture() {
    context_.setCapture(nullptr);
    return capture_.finish();
}

}  // namespace engine
