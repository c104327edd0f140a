#include "engine/gfx/SceneRenderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/CameraStages.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/ImageEffect.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Shader.h"

namespace engine {

namespace {

// Looked up once: ids stay the same for the life of the process.
int cameraDepthTextureId() {
    static const int id = Shader::propertyToID("_CameraDepthTexture");
    return id;
}

// Depth is sampled with Point because blending neighbours gives a depth that belongs to no
// surface: 0.2 and 0.8 would average to 0.5.
RenderTextureDescriptor imageDescriptor(PixelRect viewport, bool depthTexture) {
    RenderTextureDescriptor d;
    d.width = viewport.width;
    d.height = viewport.height;
    d.depthBufferBits = 24;
    d.depthTexture = depthTexture;
    d.filterMode = depthTexture ? FilterMode::Point : FilterMode::Bilinear;
    return d;
}

// Temporaries of one camera, back in the pool however the camera's frame ends. They live in the
// renderer's list, which cameras drawn from within a camera's frame share as a stack.
class Temporaries {
public:
    // Remembers how long the list already is. If an outer camera holds two textures, base_ is 2,
    // and the destructor releases from index 2 on and leaves those two in place.
    Temporaries(RenderTexturePool& pool, std::vector<RenderTexturePtr>& held)
        : pool_(pool), held_(held), base_(held.size()) {}
    ~Temporaries() {
        for (size_t i = base_; i < held_.size(); ++i) pool_.release(held_[i]);
        held_.resize(base_);
    }
    // A copy would release the same textures a second time.
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;

    RenderTexturePtr get(const RenderTextureDescriptor& d) {
        held_.push_back(pool_.get(d));
        return held_.back();
    }

private:
    RenderTexturePool& pool_;
    std::vector<RenderTexturePtr>& held_;
    size_t base_;
};

}  // namespace

void SceneRenderer::renderFrame() {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device) return;
    World& world = engine_.world();
    World::CallScope scope(world);  // what the calls destroy keeps its memory to the end
    device->frameShaderState().setTime(static_cast<float>(engine_.time().time()));
    culling_.beginFrame(world);
    // The calls may enable, disable or destroy cameras; the frame draws those it started with.
    cameras_.assign(engine_.cameras().ordered().begin(), engine_.cameras().ordered().end());
    for (auto& ref : cameras_) {
        Camera* camera = ref.get();
        if (!camera || !camera->isActiveAndEnabled()) continue;
        guardedCall(
            engine_.log(), [camera] { return "camera on \"" + camera->gameObject()->name() + "\""; },
            [&] { renderCamera(*device, *camera); });
    }
    cameras_.clear();
    culling_.endFrame(world);
    device->setRenderTarget(nullptr);
}

void SceneRenderer::render(Camera& camera) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device || !camera.alive() || !camera.gameObject()) return;
    World& world = engine_.world();
    World::CallScope scope(world);
    // A culling of its own, so that a camera drawn from inside the frame leaves the frame's alone.
    SceneCulling culling;
    // renderCamera culls through culling_, so the fresh object is swapped into that member and the
    // frame's own is swapped back afterwards.
    std::swap(culling, culling_);
    culling_.beginFrame(world, false);
    // Held as a Ref because the camera's calls can run code that destroys the texture before it is
    // bound again.
    Ref<RenderTexture> previous(device->renderTarget());
    guardedCall(engine_.log(), "Camera.Render", [&] { renderCamera(*device, camera); });
    culling_.endFrame(world);
    std::swap(culling, culling_);
    device->setRenderTarget(previous.get());
}

// One camera's frame, start to end: its target, pixels, matrices, the pipeline's part, its
// temporaries and the image (its own, or the target) it draws into.
struct SceneRenderer::CameraDraw {
    GraphicsDevice& device;
    Camera& camera;
    const RenderTexturePtr& target;
    PixelRect viewport;
    CameraStages* stages;  // the pipeline, when it takes part in this camera
    Temporaries& temporaries;
    CameraFrame& frame;
    RenderTexturePtr image;  // the camera's own image, or null: it draws straight into the target
    PixelRect drawViewport;
    RenderTexture* drawTarget = nullptr;

    void bindTarget() const {
        device.setRenderTarget(drawTarget);
        device.setViewport(drawViewport);
    }
};

void SceneRenderer::renderCamera(GraphicsDevice& device, Camera& camera) {
    World& world = engine_.world();
    GameObject& object = *camera.gameObject();
    world.sendToObject(object, ObjectCall::PreRender);
    if (!camera.alive()) return;

    const RenderTexturePtr target = camera.targetTexture;  // held: a hook may change the camera's
    const PixelRect viewport = camera.pixelRect(target ? target->width() : device.frameWidth(),
                                                target ? target->height() : device.frameHeight());
    if (viewport.width <= 0 || viewport.height <= 0) {
        world.sendToObject(object, ObjectCall::PostRender);
        return;
    }
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix(camera.aspect(viewport));
    setCameraShaderState(device.frameShaderState(), camera, view, projection, viewport);
    gatherCamera(camera, projection * view);

    // The pipeline hears the camera's end however its frame ends.
    struct Staged {
        CameraStages* stages;
        Camera& camera;
        ~Staged() {
            if (stages) stages->endCamera(camera);
        }
    } staged{nullptr, camera};
    float scale = stages_ ? stages_->beginCamera(camera) : 0.0f;
    if (scale > 0) staged.stages = stages_;
    Temporaries temporaries(device.temporaries(), temporaries_);
    CameraFrame frame{camera, nullptr, nullptr, viewport, view, projection, &seen_};
    CameraDraw draw{device, camera, target, viewport, staged.stages, temporaries, frame, nullptr, viewport};

    prepareImage(draw, scale);
    frame.color = draw.image;
    draw.bindTarget();
    clearTarget(device, camera);
    runHooks(draw, CameraEvent::BeforeRendering);
    if (camera.depthTextureMode & DepthTextureDepth) drawDepthTexture(draw);
    runHooks(draw, CameraEvent::AfterDepthTexture);
    drawItems(true, false);
    runHooks(draw, CameraEvent::AfterOpaque);
    drawItems(false, true);
    runHooks(draw, CameraEvent::AfterTransparent);
    frame.color = applyImageEffects(draw);
    presentImage(draw);

    if (frame.depthTexture) Shader::setGlobalTexture(cameraDepthTextureId(), nullptr);
    world.sendToObject(object, ObjectCall::PostRender);
}

void SceneRenderer::setCameraShaderState(FrameShaderState& shaderState, const Camera& camera,
                                         const Matrix4x4& view, const Matrix4x4& projection,
                                         PixelRect viewport) {
    shaderState.setCamera(view, projection, camera.transform()->position());
    shaderState.setScreenSize(viewport.width, viewport.height);
}

void SceneRenderer::gatherCamera(const Camera& camera, const Matrix4x4& viewProjection) {
    culling_.cull(viewProjection, camera.cullingMask, seen_);
    buildDrawItems(camera);
    effects_.clear();
    for (const auto& c : camera.gameObject()->components()) {
        auto* behaviour = dynamic_cast<Behaviour*>(c.get());
        if (behaviour && dynamic_cast<ImageEffect*>(c.get()) && behaviour->isActiveAndEnabled()) {
            effects_.emplace_back(behaviour);
        }
    }
}

// A camera with hooks, image effects or a pipeline draws into an image of its own: a temporary at
// the pipeline's scale of the viewport.
void SceneRenderer::prepareImage(CameraDraw& draw, float scale) {
    const Camera& camera = draw.camera;
    const bool ownImage = !effects_.empty() || !camera.hooks.empty() || draw.stages;
    if (ownImage) {
        if (!(scale > 0 && scale < 1)) scale = 1;
        const PixelRect scaled{0, 0, std::max(1, static_cast<int>(draw.viewport.width * scale)),
                               std::max(1, static_cast<int>(draw.viewport.height * scale))};
        draw.image = draw.temporaries.get(imageDescriptor(scaled, false));
        draw.drawViewport = scaled;
        // A camera that keeps what lies beneath starts from the target's pixels.
        if (camera.clearFlags == CameraClearFlags::Depth || camera.clearFlags == CameraClearFlags::Nothing) {
            draw.device.copy(draw.target.get(), draw.viewport, draw.image.get(), draw.drawViewport,
                             FilterMode::Point);
        }
    }
    draw.drawTarget = ownImage ? draw.image.get() : draw.target.get();
}

void SceneRenderer::clearTarget(GraphicsDevice& device, const Camera& camera) {
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:  // no sky is drawn: the background colour stands in for it
        case CameraClearFlags::SolidColor:
            device.clear(true, true, camera.backgroundColor);
            break;
        case CameraClearFlags::Depth:
            device.clear(false, true);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
}

// The camera's hooks and the pipeline's passes of one point; only a camera with its own image has them.
void SceneRenderer::runHooks(CameraDraw& draw, CameraEvent event) {
    if (!draw.image) return;
    draw.camera.hooks.run(event, draw.frame, engine_.log());
    if (draw.stages) draw.stages->runStage(event, draw.frame);
    draw.bindTarget();
}

// Its own pass over the opaque renderers, so that later shaders sample a finished depth while the
// image they draw into keeps its own.
void SceneRenderer::drawDepthTexture(CameraDraw& draw) {
    draw.frame.depthTexture = draw.temporaries.get(imageDescriptor(draw.drawViewport, true));
    draw.device.setRenderTarget(draw.frame.depthTexture.get());
    draw.device.clear(true, true, Color::black());
    drawItems(true, false);
    Shader::setGlobalTexture(cameraDepthTextureId(), ShaderTexture(draw.frame.depthTexture, true));
    draw.bindTarget();
}

// The image effects on the camera's object in component order, each from the last one's result.
RenderTexturePtr SceneRenderer::applyImageEffects(CameraDraw& draw) {
    RenderTexturePtr finished = draw.image;
    for (auto& ref : effects_) {
        Component* component = ref.get();
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
        RenderTexturePtr destination = draw.temporaries.get(imageDescriptor(draw.drawViewport, false));
        bool ran = guardedCall(
            engine_.log(), [component] { return std::string(component->typeName()) + ".onRenderImage"; },
            [&] { dynamic_cast<ImageEffect&>(*component).onRenderImage(finished, destination); });
        // An effect that failed is passed over: the image goes on as it was.
        if (ran) finished = destination;
    }
    return finished;
}

// The finished image into the camera's target, then the hooks that come after rendering.
void SceneRenderer::presentImage(CameraDraw& draw) {
    GraphicsDevice& device = draw.device;
    if (draw.image) {
        const bool scaled = draw.drawViewport.width != draw.viewport.width ||
                            draw.drawViewport.height != draw.viewport.height;
        device.copy(draw.frame.color.get(), draw.drawViewport, draw.target.get(), draw.viewport,
                    scaled ? FilterMode::Bilinear : FilterMode::Point);
    }
    device.setRenderTarget(draw.target.get());
    device.setViewport(draw.viewport);
    if (draw.image) draw.camera.hooks.run(CameraEvent::AfterRendering, draw.frame, engine_.log());
    if (draw.stages) draw.stages->runStage(CameraEvent::AfterRendering, draw.frame);
}

void SceneRenderer::buildDrawItems(const Camera& camera) {
    items_.clear();
    const Vec3 eye = camera.transform()->position();
    const Vec3 forward = camera.transform()->transformDirection({0, 0, 1});
    for (const VisibleRenderer* v : seen_) {
        const Renderer& r = *v->renderer;
        const auto& materials = r.materials();
        const Vec3 offset = v->bounds.center - eye;
        const float distance = camera.orthographic ? Vec3::dot(offset, forward) : offset.length();
        for (int s = 0; s < r.submeshCount(); ++s) {
            Material* material = nullptr;
            if (!materials.empty())
                material = materials[std::min(static_cast<size_t>(s), materials.size() - 1)].get();
            DrawItem item;
            item.renderer = v;
            item.material = material;
            item.submesh = s;
            item.queue = material ? material->renderQueue() : RenderQueue::Geometry;
            item.sortingOrder = r.sortingOrder();
            item.distance = distance;
            items_.push_back(item);
        }
    }
    sortDrawItems(items_);
}

void SceneRenderer::drawItems(bool opaque, bool transparent) {
    batcher_.draw(items_, opaque, transparent, engine_.log());
}

}  // namespace engine
