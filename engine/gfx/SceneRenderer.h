#pragma once

#include <vector>

#include "engine/core/FrameRenderer.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Object.h"
#include "engine/gfx/CameraHooks.h"
#include "engine/gfx/DrawBatcher.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/RenderQueue.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/SceneCulling.h"

namespace engine {

class Camera;
class Component;
class Engine;
class CameraStages;
class ImageEffect;

// Draws the scene through the cameras of an engine, on GraphicsDevice::current(). Each enabled
// camera, in depth order, draws into its target texture or the frame:
//
//   onPreRender of the camera's behaviours; its target, viewport and clear;
//   hooks BeforeRendering; the depth texture (when asked for), published as _CameraDepthTexture;
//   hooks AfterDepthTexture; opaque renderers front to back; hooks AfterOpaque; transparent ones
//   back to front; hooks AfterTransparent; the image effects on the camera's object in component
//   order; the image into the target; hooks AfterRendering; onPostRender.
// A render pipeline (setStages) runs its passes right after the hooks of each point.
//
// A camera with hooks or image effects draws into a pooled temporary of its viewport's size (its
// image), copied into its target at the end; others draw straight into the target. After every
// camera, behaviours hear which renderers came into or went out of every camera's view.
//
// Whatever draws the frame calls renderFrame() first (the UI goes on top). Main thread.
class SceneRenderer : public FrameRenderer {
public:
    explicit SceneRenderer(Engine& engine) : engine_(engine) {}

    // Every enabled camera, then the visibility calls. Nothing without a device.
    void renderFrame() override;
    // One camera now, enabled or not; it does not count for visibility.
    void render(Camera& camera);
    // The render pipeline's part in every camera's frame (null: none). Not owned.
    void setStages(CameraStages* stages) { stages_ = stages; }
    // How renderers share draws; batching can be turned off to compare.
    DrawBatcher& batcher() { return batcher_; }

private:
    struct CameraDraw;

    // One camera's frame, in the order above, in steps.
    void renderCamera(GraphicsDevice& device, Camera& camera);
    static void setCameraShaderState(FrameShaderState& shaderState, const Camera& camera,
                                     const Matrix4x4& view, const Matrix4x4& projection, PixelRect viewport);
    // What the camera sees: its draw items and its image effects.
    void gatherCamera(const Camera& camera, const Matrix4x4& viewProjection);
    void prepareImage(CameraDraw& draw, float scale);
    static void clearTarget(GraphicsDevice& device, const Camera& camera);
    void runHooks(CameraDraw& draw, CameraEvent event);
    void drawDepthTexture(CameraDraw& draw);
    RenderTexturePtr applyImageEffects(CameraDraw& draw);
    void presentImage(CameraDraw& draw);
    void buildDrawItems(const Camera& camera);
    void drawItems(bool opaque, bool transparent);

    Engine& engine_;
    CameraStages* stages_ = nullptr;
    SceneCulling culling_;
    DrawBatcher batcher_;
    std::vector<Ref<Camera>> cameras_;
    std::vector<const VisibleRenderer*> seen_;
    std::vector<DrawItem> items_;
    std::vector<Ref<Component>> effects_;
    std::vector<RenderTexturePtr> temporaries_;
};

}  // namespace engine
