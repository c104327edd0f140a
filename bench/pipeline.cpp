// The render pipeline's cost per camera at 1920 x 1080, headless on llvmpipe: a renderer with 11
// features of which 2 are active (the camera blur and the radial blur, 10 blits between them),
// side by side with the same blits, temporaries and property sets issued directly through
// Graphics::blit from a camera hook. The difference is the pipeline's own work: feature calls,
// sorting, recording and executing command buffers, temporaries by name, the volume stack.
//
// Every iteration ends with glFinish, so a figure is the whole frame. allocs_per_frame counts our
// operator new calls in steady frames.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "bench/support/HeapCount.h"
#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/SceneRenderer.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/pipeline/FrameCapture.h"
#include "engine/pipeline/RenderPipeline.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/pipeline/ScriptableRenderContext.h"
#include "engine/pipeline/ScriptableRenderer.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeManager.h"
#include "engine/pipeline/VolumeProfile.h"
#include "shell/render/pipeline/CameraBlur.h"
#include "shell/render/pipeline/CameraBlurRenderFeature.h"
#include "shell/render/pipeline/RadiaBlurVolumeFeature.h"
#include "shell/render/pipeline/VolumeComponents.h"

using namespace engine;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// Used by the volume profile and by the hand-written blits alike, so both paths blur by the same
// amounts.
constexpr float kBlurX = 2, kBlurY = 3;

// Members are built in declaration order and destroyed in reverse, so the device and its GL
// context exist for the whole life of the engine and the renderer. Moving the device below them
// would break that.
struct Frame {
    Frame() : device(gl::createHeadlessContext(), kWidth, kHeight), engine(options()), renderer(engine) {
        // This runs in the constructor because the benchmarks call Shader::find right after making
        // a Frame, and the materials need those shaders.
        PackageLoad shaders = AssetPackage::loadFromFile(SHELL_BINARY_DIR "/player/BuiltinShaders.pak",
                                                         &engine.services().get<ShaderLibrary>());
        if (shaders) shaders->unload();
        registerShellVolumeComponents();
        camera = GameObject::create("camera")->addComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        // The profile carries the camera blur's two amounts only; nothing here overrides a value
        // of the radial blur.
        auto profile = std::make_shared<VolumeProfile>();
        CameraBlur& blur = profile->add<CameraBlur>();
        blur.blurAmountX.override(kBlurX);
        blur.blurAmountY.override(kBlurY);
        GameObject::create("volume")->addComponent<Volume>()->sharedProfile = profile;
    }
    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual();
        o.screenWidth = kWidth;
        o.screenHeight = kHeight;
        return o;
    }
    // glFinish blocks until the GL has completed the frame, so an iteration can't end with drawing
    // still queued.
    void draw() {
        device.beginFrame();
        renderer.renderFrame();
        glFinish();
    }

    GraphicsDevice device;
    Engine engine;
    SceneRenderer renderer;
    Camera* camera = nullptr;
};

// The snapshot must come from the calling thread, after warm-up and right before the loop, because
// everything that thread allocated since then is divided by the iterations. Allocations of other
// threads are not counted.
void reportAllocations(benchmark::State& state, heapcount::Counts before) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>((heapcount::thisThread() - before).news) /
                           static_cast<double>(state.iterations()));
}

// 11 features, the first two active: a camera blur and a radial blur.
std::shared_ptr<ScriptableRendererData> elevenFeatures() {
    auto data = std::make_shared<ScriptableRendererData>();
    // Even indices make six camera blurs and odd ones five radial blurs. Only 0 and 1 are active,
    // hence one of each kind; the other nine are there for the cost of carrying inactive features.
    for (int i = 0; i < 11; ++i) {
        std::shared_ptr<ScriptableRendererFeature> feature;
        if (i % 2 == 0) {
            auto blur = std::make_shared<CameraBlurRenderFeature>();
            // Matches the AfterTransparent hook of BM_SameBlitsDirect, so both versions blur at
            // the same point of the frame.
            blur->settings.m_renderPassEvent = RenderPassEvent::AfterRenderingTransparents;
            feature = blur;
        } else {
            auto radial = std::make_shared<RadiaBlurVolumeFeature>();
            radial->RadialBlurMat = std::make_shared<Material>(Shader::find("Hidden/RadiaBlur"));
            feature = radial;
        }
        feature->setActiveQuietly(i < 2);
        data->rendererFeatures.push_back(feature);
    }
    return data;
}

void BM_PipelineTwoOfElevenFeatures(benchmark::State& state) {
    Frame f;
    RenderPipeline pipeline(f.engine);
    // The renderer is handed a pointer to a local that is destroyed before the Frame, so the
    // stages are reset to null at the end.
    f.renderer.setStages(&pipeline);
    auto data = elevenFeatures();
    auto asset = std::make_shared<RenderPipelineAsset>();
    asset->setRendererDataList({data});
    GraphicsSettings::setCurrentRenderPipeline(asset);
    // Five untimed frames keep first-use work, such as filling pools and growing buffers, out of
    // both the time and the allocation count.
    for (int i = 0; i < 5; ++i) f.draw();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) f.draw();
    reportAllocations(state, before);
    // The current asset is set through a static call, not on this Frame, so it is cleared here to
    // keep it from reaching the next benchmark.
    GraphicsSettings::setCurrentRenderPipeline(nullptr);
    f.renderer.setStages(nullptr);
}

// The same ten blits, temporaries and property sets, by hand.
void BM_SameBlitsDirect(benchmark::State& state) {
    Frame f;
    auto blurMaterial = std::make_shared<Material>(Shader::find("Hidden/Blur"));
    auto radialMaterial = std::make_shared<Material>(Shader::find("Hidden/RadiaBlur"));
    // Names are turned into ids once, outside the hook, so the timed frames contain no lookups by
    // name.
    const int offsets = Shader::propertyToID("offsets"), rt1Id = Shader::propertyToID("_BlurRT1"),
              rt2Id = Shader::propertyToID("_BlurRT2"), temp1Id = Shader::propertyToID("Temp1"),
              blurTexId = Shader::propertyToID("_BlurTex"), sourceId = Shader::propertyToID("_SourceTex");
    const int x = Shader::propertyToID("_RadiaBlurX"), y = Shader::propertyToID("_RadiaBlurY"),
              loop = Shader::propertyToID("_RadiaBlurLoop"),
              strength = Shader::propertyToID("_RadiaBlurBlur"),
              down = Shader::propertyToID("_RadiaBlurDownsample"),
              intensity = Shader::propertyToID("_RadiaBlurInstensity");
    RenderTexturePool& pool = f.device.temporaries();
    // The hook captures locals by reference, so frames may be drawn only while this function runs.
    // It issues six blits for the camera blur (one down, four blurring, one back up), then four
    // for the radial blur.
    f.camera->hooks.add(CameraEvent::AfterTransparent, [&](CameraFrame& frame) {
        RenderTexture* camera = frame.color.get();
        const ShaderTexture cameraTex(frame.color);
        RenderTextureDescriptor quarter;
        // A quarter per axis gives 480 x 270, a sixteenth of the frame's pixels.
        quarter.width = kWidth / 4;
        quarter.height = kHeight / 4;
        RenderTexturePtr rt1 = pool.get(quarter), rt2 = pool.get(quarter);
        Shader::setGlobalTexture(rt1Id, ShaderTexture(rt1));
        Shader::setGlobalTexture(rt2Id, ShaderTexture(rt2));
        Graphics::blit(cameraTex, rt1.get());
        // The blur alternates between rt1 and rt2 because a texture must not be sampled while it
        // is being drawn to; after four passes the result is back in rt1. Offsets are fractions of
        // the full frame: 2 / 1920 is half a pixel of the 480-wide target, and 3 / 1080 is 0.75 of
        // a pixel of its 270 rows. The second round doubles both. Each vector has to be set before
        // the blit that uses it.
        Shader::setGlobalVector(offsets, {kBlurX / kWidth, 0, 0, 0});
        Graphics::blit(ShaderTexture(rt1), rt2.get(), blurMaterial.get());
        Shader::setGlobalVector(offsets, {0, kBlurY / kHeight, 0, 0});
        Graphics::blit(ShaderTexture(rt2), rt1.get(), blurMaterial.get());
        Shader::setGlobalVector(offsets, {2 * kBlurX / kWidth, 0, 0, 0});
        Graphics::blit(ShaderTexture(rt1), rt2.get(), blurMaterial.get());
        Shader::setGlobalVector(offsets, {0, 2 * kBlurY / kHeight, 0, 0});
        Graphics::blit(ShaderTexture(rt2), rt1.get(), blurMaterial.get());
        Graphics::blit(ShaderTexture(rt1), camera);

        RenderTextureDescriptor full;
        full.width = kWidth;
        full.height = kHeight;
        RenderTexturePtr temp1 = pool.get(full), blurTex = pool.get(full), source = pool.get(full);
        Shader::setGlobalTexture(temp1Id, ShaderTexture(temp1));
        Shader::setGlobalTexture(blurTexId, ShaderTexture(blurTex));
        Shader::setGlobalTexture(sourceId, ShaderTexture(source));
        radialMaterial->setFloat(x, 0.5f);
        radialMaterial->setFloat(y, 0.5f);
        radialMaterial->setInt(loop, 1);
        radialMaterial->setFloat(strength, 0);
        radialMaterial->setFloat(down, 1);
        radialMaterial->setFloat(intensity, 0.5f);
        // The last blit writes to the camera target, so the picture is copied out first. The
        // copies come after the camera blur has been written back, so the radial blur works on the
        // blurred picture.
        Graphics::blit(cameraTex, temp1.get());
        Graphics::blit(cameraTex, source.get());
        // Pass 0 draws temp1 into blurTex, and pass 1 draws blurTex onto the camera target.
        Graphics::blit(ShaderTexture(temp1), blurTex.get(), radialMaterial.get(), 0);
        Graphics::blit(ShaderTexture(blurTex), camera, radialMaterial.get(), 1);
        // Returning all five lets the next frame reuse them instead of creating new ones. The
        // globals are cleared afterwards so that none still names a texture the pool may hand out
        // again.
        for (const RenderTexturePtr* t : {&temp1, &blurTex, &source, &rt1, &rt2}) pool.release(*t);
        for (int id : {temp1Id, blurTexId, sourceId, rt1Id, rt2Id}) Shader::setGlobalTexture(id, nullptr);
    });
    for (int i = 0; i < 5; ++i) f.draw();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) f.draw();
    reportAllocations(state, before);
}

// The pipeline's own work for one camera without drawing: the volume stack, the features'
// AddRenderPasses, the sort, Configure and Execute recording their buffers, the context running
// the property sets, FrameCleanup. A context without a device skips the blits and temporaries.
void BM_PipelineOwnWorkPerCamera(benchmark::State& state) {
    Frame f;
    // Has to follow the Frame, whose constructor loads the shaders that elevenFeatures looks up.
    // The Frame otherwise supplies only the engine and the camera; its draw is not called here.
    ScriptableRenderer renderer(elevenFeatures());
    renderer.build();
    ScriptableRenderContext context(nullptr);
    RenderingData data;
    data.cameraData.camera = f.camera;
    data.cameraData.cameraTargetDescriptor.width = kWidth;
    data.cameraData.cameraTargetDescriptor.height = kHeight;
    // One camera from start to end. The volume stack is updated inside the lambda so that its cost
    // is measured, and before setupCamera, which receives it through data. The stages then run in
    // frame order, and the context is closed last.
    auto camera = [&] {
        data.volumeStack = &VolumeManager::of(f.engine).update(*f.camera);
        renderer.setupCamera(data);
        for (CameraEvent e :
             {CameraEvent::BeforeRendering, CameraEvent::AfterDepthTexture, CameraEvent::AfterOpaque,
              CameraEvent::AfterTransparent, CameraEvent::AfterRendering}) {
            renderer.runStage(e, context, data);
        }
        renderer.finishCamera(context);
        context.endCamera();
    };
    for (int i = 0; i < 5; ++i) camera();
    // What one camera recorded, so that the figure is known to include both effects.
    FrameCapture capture;
    capture.begin(0);
    capture.beginCamera("camera", "Game");
    // Only this one untimed camera is captured. The capture is detached before the loop, so
    // recording adds nothing to the figures.
    context.setCapture(&capture);
    camera();
    context.setCapture(nullptr);
    nlohmann::ordered_json recorded = capture.finish();
    size_t commands = 0;
    for (const auto& b : recorded["cameras"][0]["buffers"]) commands += b["commands"].size();
    state.counters["passes"] = static_cast<double>(recorded["cameras"][0]["passes"].size());
    state.counters["commands"] = static_cast<double>(commands);

    // Taken after the capture and its JSON are finished, so their allocations stay out of the
    // count.
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) camera();
    reportAllocations(state, before);
}

BENCHMARK(BM_PipelineOwnWorkPerCamera)->Unit(benchmark::kMicrosecond);
// Wall time is used for the two drawing benchmarks because llvmpipe rasterises on threads of its
// own, which the CPU time of the calling thread would miss.
BENCHMARK(BM_PipelineTwoOfElevenFeatures)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SameBlitsDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
