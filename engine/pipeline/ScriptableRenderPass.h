#pragma once

#include "engine/gfx/RenderTexture.h"
#include "engine/pipeline/CommandBuffer.h"
#include "engine/pipeline/RenderPassEvent.h"
#include "engine/pipeline/RenderTargetIdentifier.h"
#include "engine/pipeline/RenderingData.h"

namespace engine {

class ScriptableRenderContext;

// One step of a camera's frame that a renderer feature enqueues. The renderer calls, in the
// camera's frame at the pass's event: Configure (with the camera target descriptor), Execute,
// and after the camera has rendered, FrameCleanup. The overridable operations carry the names
// the shell's effect classes use.
class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;
    virtual const char* typeName() const { return "ScriptableRenderPass"; }

    int renderPassEvent = RenderPassEvent::BeforeRendering;

    virtual void Configure(CommandBuffer& /*cmd*/,
                           const RenderTextureDescriptor& /*cameraTextureDescriptor*/) {}
    virtual void Execute(ScriptableRenderContext& context, RenderingData& renderingData) = 0;
    virtual void FrameCleanup(CommandBuffer& /*cmd*/) {}

    // Binds `destination` as the render target, then blits into it.
    void Blit(CommandBuffer& cmd, const RenderTargetIdentifier& source,
              const RenderTargetIdentifier& destination, Material* material = nullptr, int pass = -1) const;

    // What Configure asks for: the target bound before Execute and how it is cleared.
    void ConfigureTarget(const RenderTargetIdentifier& color) {
        target_ = color;
        hasTarget_ = true;
    }
    void ConfigureClear(bool clearDepth, bool clearColor, Color color) {
        clearDepth_ = clearDepth;
        clearColor_ = clearColor;
        clearValue_ = color;
    }
    // Called by the renderer before Configure: back to the camera target and no clear.
    void resetTarget() {
        hasTarget_ = clearDepth_ = clearColor_ = false;
        target_ = {};
    }
    bool hasConfiguredTarget() const { return hasTarget_; }
    const RenderTargetIdentifier& configuredTarget() const { return target_; }
    bool clearsDepth() const { return clearDepth_; }
    bool clearsColor() const { return clearColor_; }
    Color clearValue() const { return clearValue_; }

private:
    RenderTargetIdentifier target_;
    bool hasTarget_ = false;
    bool clearDepth_ = false;
    bool clearColor_ = false;
    Color clearValue_{0, 0, 0, 0};
};

}  // namespace engine
