#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gfx/CameraHooks.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/pipeline/RenderTargetIdentifier.h"

namespace engine {

class CommandBuffer;
class FrameCapture;
class GraphicsDevice;
struct RenderCommand;
struct VisibleRenderer;

// Runs command buffers on the device for the camera being drawn: resolves target identifiers
// (the camera's colour target, temporaries by property id, textures), keeps the camera's
// temporaries bound as global textures under their names and returns those not released when
// the camera ends. A context without a device runs only the global property and keyword sets
// (what the pipeline costs by itself, without drawing). Main thread.
class ScriptableRenderContext {
public:
    explicit ScriptableRenderContext(GraphicsDevice* device) : device_(device) {}
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;
    ~ScriptableRenderContext();

    // The camera's frame: its colour target and the renderers it sees.
    void beginCamera(CameraFrame* frame);
    // Returns the temporaries still held and unbinds their names.
    void endCamera();

    void ExecuteCommandBuffer(CommandBuffer& buffer);

    // Where executed commands are written for a frame capture (null: nowhere).
    void setCapture(FrameCapture* capture) { capture_ = capture; }
    FrameCapture* capture() const { return capture_; }
    // The temporary held under a property id, or null.
    RenderTexture* temporary(int propertyId) const;
    size_t temporaryCount() const { return temporaries_.size(); }

private:
    void run(const CommandBuffer& buffer, const RenderCommand& c);
    RenderTexture* resolve(const RenderTargetIdentifier& id) const;
    RenderTexturePtr resolveShared(const RenderTargetIdentifier& id) const;
    void releaseTemporary(int id);

    GraphicsDevice* device_;
    CameraFrame* frame_ = nullptr;
    FrameCapture* capture_ = nullptr;
    std::vector<std::pair<int, RenderTexturePtr>> temporaries_;
};

}  // namespace engine
