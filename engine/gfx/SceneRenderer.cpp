/*
 * Each camera culls the frame's shared renderer list into seen_, which buildDrawItems turns into
 * one sorted item list that drawItems then walks for the depth, opaque and transparent passes.
 * Those lists are members refilled camera by camera, so culling has to come before building and
 * building before drawing. Game code runs between the steps through hooks, effects and object
 * calls, so references are checked again after it and the render target is bound again.
 */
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
    FrameShaderState::instance().setTime(static_cast<float>(engine_.time().time()));
    culling_.beginFrame(world);
    // The calls may enable, disable or destroy cameras; the frame draws those it started with.
    cameras_.assign(engine_.cameras().ordered().begin(), engine_.cameras().ordered().end());
    for (auto& ref : cameras_) {
        Camera* camera = ref.get();
        // An earlier camera's calls may have disabled or destroyed this one since the list was
        // taken.
        if (!camera || !camera->isActiveAndEnabled()) continue;
        // A camera that fails is logged and the loop goes on to the next.
        guardedCall(
            engine_.log(), [camera] { return "camera on \"" + camera->gameObject()->name() + "\""; },
            [&] { renderCamera(*device, *camera); });
    }
    cameras_.clear();
    // This waits for the last camera, as a renderer missed by one may still be seen by another.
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

// Expects a camera with a game object and a culling_ whose beginFrame has run. An exception may
// leave it at any call into game code; the local objects' destructors then return the temporaries
// and end the pipeline's part, in that order.
void SceneRenderer::renderCamera(GraphicsDevice& device, Camera& camera) {
    World& world = engine_.world();
    GameObject& object = *camera.gameObject();
    world.sendToObject(object, ObjectCall::PreRender);
    // The calls may have destroyed the camera, so this is checked before its settings are read.
    if (!camera.alive()) return;

    const RenderTexturePtr target = camera.targetTexture;  // held: a hook may change the camera's
    const int targetWidth = target ? target->width() : device.frameWidth();
    const int targetHeight = target ? target->height() : device.frameHeight();
    const PixelRect viewport = camera.pixelRect(targetWidth, targetHeight);
    // With an empty viewport there is nothing to draw, but PreRender has already gone out, so
    // PostRender still follows it.
    if (viewport.width <= 0 || viewport.height <= 0) {
        world.sendToObject(object, ObjectCall::PostRender);
        return;
    }
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix(camera.aspect(viewport));
    FrameShaderState& shaderState = FrameShaderState::instance();
    shaderState.setCamera(view, projection, camera.transform()->position());
    shaderState.setScreenSize(viewport.width, viewport.height);

    // The product applies the view first and then the projection, taking world positions to clip
    // space.
    culling_.cull(projection * view, camera.cullingMask, seen_);
    buildDrawItems(camera);

    effects_.clear();
    for (const auto& c : object.components()) {
        auto* behaviour = dynamic_cast<Behaviour*>(c.get());
        // Both casts are needed: Behaviour tells whether the component is enabled, ImageEffect
        // whether it takes part here.
        if (behaviour && dynamic_cast<ImageEffect*>(c.get()) && behaviour->isActiveAndEnabled()) {
            effects_.emplace_back(behaviour);
        }
    }
    // The pipeline hears the camera's end however its frame ends.
    struct Staged {
        // Stays null until beginCamera has returned a positive scale, so a pipeline that declines
        // the camera gets no endCamera.
        CameraStages* stages;
        Camera& camera;
        ~Staged() {
            if (stages) stages->endCamera(camera);
        }
    } staged{nullptr, camera};
    float scale = stages_ ? stages_->beginCamera(camera) : 0.0f;
    if (scale > 0) staged.stages = stages_;
    const bool ownImage = !effects_.empty() || !camera.hooks.empty() || staged.stages;
    Temporaries temporaries(device.temporaries(), temporaries_);

    // Its image when it has one, else the target itself.
    RenderTexturePtr image;
    PixelRect drawViewport = viewport;
    if (ownImage) {
        // Zero, which is what a camera with effects but no pipeline has here, and values of 1 or
        // more all mean full size.
        if (!(scale > 0 && scale < 1)) scale = 1;
        // The image holds the viewport alone, so its origin is 0,0. A 1920x1080 viewport at 0.5
        // gives 960x540; a width of 3 at 0.25 truncates to 0 and is raised to 1, as a texture
        // needs at least one pixel.
        const PixelRect scaled{0, 0, std::max(1, static_cast<int>(viewport.width * scale)),
                               std::max(1, static_cast<int>(viewport.height * scale))};
        image = temporaries.get(imageDescriptor(scaled, false));
        drawViewport = scaled;
        // A camera that keeps what lies beneath starts from the target's pixels.
        if (camera.clearFlags == CameraClearFlags::Depth || camera.clearFlags == CameraClearFlags::Nothing) {
            device.copy(target.get(), viewport, image.get(), drawViewport, FilterMode::Point);
        }
    }
    RenderTexture* drawTarget = ownImage ? image.get() : target.get();
    // Called again after each hook point and after the depth pass, since either may leave another
    // target or viewport set.
    auto bindTarget = [&] {
        device.setRenderTarget(drawTarget);
        device.setViewport(drawViewport);
    };
    bindTarget();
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

    CameraFrame frame{camera, image, nullptr, viewport, view, projection, &seen_};
    Log& log = engine_.log();
    auto hooks = [&](CameraEvent event) {
        // Without an image there was neither a hook nor a pipeline when the camera began, so there
        // is nothing to run.
        if (!image) return;
        camera.hooks.run(event, frame, log);
        if (staged.stages) staged.stages->runStage(event, frame);
        bindTarget();
    };
    hooks(CameraEvent::BeforeRendering);

    if (camera.depthTextureMode & DepthTextureDepth) {
        // Its own pass over the opaque renderers, so that later shaders sample a finished depth
        // while the image they draw into keeps its own.
        frame.depthTexture = temporaries.get(imageDescriptor(drawViewport, true));
        device.setRenderTarget(frame.depthTexture.get());
        device.clear(true, true, Color::black());
        drawItems(true, false);
        // Published after the pass is drawn, so that no shader in it samples the texture being
        // written.
        Shader::setGlobalTexture(cameraDepthTextureId(), ShaderTexture(frame.depthTexture, true));
        bindTarget();
    }
    hooks(CameraEvent::AfterDepthTexture);
    drawItems(true, false);
    hooks(CameraEvent::AfterOpaque);
    drawItems(false, true);
    hooks(CameraEvent::AfterTransparent);

    RenderTexturePtr finished = image;
    // Each effect reads the last finished image and writes a new temporary: with two effects,
    // image goes to A and A to B. A Ref is checked at its turn because an earlier effect may have
    // disabled or destroyed the component.
    for (auto& ref : effects_) {
        Component* component = ref.get();
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
        RenderTexturePtr destination = temporaries.get(imageDescriptor(drawViewport, false));
        bool ran = guardedCall(
            log, [component] { return std::string(component->typeName()) + ".onRenderImage"; },
            [&] { dynamic_cast<ImageEffect&>(*component).onRenderImage(finished, destination); });
        // An effect that failed is passed over: the image goes on as it was.
        if (ran) finished = destination;
    }
    frame.color = finished;
    if (image) {
        // At equal sizes Point carries pixels over unchanged; a 960x540 image going to 1920x1080
        // is smoothed with Bilinear.
        const bool scaled = drawViewport.width != viewport.width || drawViewport.height != viewport.height;
        device.copy(finished.get(), drawViewport, target.get(), viewport,
                    scaled ? FilterMode::Bilinear : FilterMode::Point);
    }
    // The AfterRendering hooks and stage draw on the target itself, at full viewport size, over
    // the copied image.
    device.setRenderTarget(target.get());
    device.setViewport(viewport);
    if (image) camera.hooks.run(CameraEvent::AfterRendering, frame, log);
    if (staged.stages) staged.stages->runStage(CameraEvent::AfterRendering, frame);

    // Unpublished before the texture returns to the pool, where another user could overwrite it
    // while shaders still sampled it.
    if (frame.depthTexture) Shader::setGlobalTexture(cameraDepthTextureId(), nullptr);
    world.sendToObject(object, ObjectCall::PostRender);
}

void SceneRenderer::buildDrawItems(const Camera& camera) {
    items_.clear();
    const Vec3 eye = camera.transform()->position();
    const Vec3 forward = camera.transform()->transformDirection({0, 0, 1});
    for (const VisibleRenderer* v : seen_) {
        const Renderer& r = *v->renderer;
        const auto& materials = r.materials();
        const Vec3 offset = v->bounds.center - eye;
        // An orthographic camera sorts by depth along its view direction, a perspective one by
        // straight distance. With the eye at the origin looking along z, a centre at (3, 0, 4)
        // gives 4 for the first and 5 for the second.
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
            item.distance = distance;
            items_.push_back(item);
        }
    }
    sortDrawItems(items_);
}

// Filters the sorted list without reordering it, so each pass keeps the order set by
// sortDrawItems.
void SceneRenderer::drawItems(bool opaque, bool transparent) {
    for (const DrawItem& item : items_) {
        const bool isTransparent = RenderQueue::isTransparent(item.queue);
        if (isTransparent ? !transparent : !opaque) continue;
        const Renderer& r = *item.renderer->renderer;
        // A hook between passes may have destroyed the renderer; the caller's CallScope keeps its
        // memory, so alive() can still be asked.
        if (!r.alive()) continue;
        // A renderer that cannot draw (a broken mesh) is reported; the others still draw.
        guardedCall(
            engine_.log(),
            [&r] { return std::string(r.typeName()) + " on \"" + r.gameObject()->name() + "\""; },
            [&] { r.drawSubmesh(item.renderer->localToWorld, item.material, item.submesh); });
    }
}

}  // namespace engine
