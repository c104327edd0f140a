// A camera's frame through the scene renderer (culling, sorting by queue and distance, the
// visibility bookkeeping, then the draws) side by side with the same draws made directly through
// Graphics::drawMesh in a loop, headless. The difference is what cameras cost on top of drawing.
//
// Every iteration ends with glFinish, so a figure is the whole frame. The target is small, so that
// the CPU side shows rather than llvmpipe's rasterising. allocs_per_frame counts our operator new
// calls.
//
// Last, whole engine frames of many idle behaviours and no UI, drawn by the UI compositor over the
// scene renderer, as the player draws: what the UI costs a scene that has none.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeapCount.h"
#include "engine/assets/AssetPackage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/SceneRenderer.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/Sprite.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/ui/UiCompositor.h"

using namespace engine;

namespace {

constexpr int kSize = 128;

const char* kShader = R"(shader "Bench/Flat"
property _Color color 1 1 1 1
pass
vertex
in vec3 a_position;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0)); }
end
fragment
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
end
)";

// A device, an engine whose screen is the device's frame, one camera and `count` cubes in a grid
// in front of it (every `hiddenEvery`-th one behind it instead), with 10 materials (or as many as
// `materialCount` says) taken in turn.
struct Scene {
    explicit Scene(int count, int hiddenEvery = 0, int materialCount = 10)
        : device(gl::createHeadlessContext(), kSize, kSize), engine(options()), renderer(engine) {
        auto shader = Shader::fromText(kShader, "bench");
        for (int m = 0; m < materialCount; ++m) {
            materials.push_back(std::make_shared<Material>(shader));
            materials.back()->setColor({m / 10.0f, 1 - m / 10.0f, 0.5f, 1});
        }
        GameObject* eye = GameObject::create("camera");
        Camera* camera = eye->addComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        mesh = Mesh::createCube();
        const int side = 32;
        for (int i = 0; i < count; ++i) {
            GameObject* o = GameObject::create("cube");
            bool hidden = hiddenEvery > 0 && i % hiddenEvery == 0;
            // A grid of side x side cubes a layer, centred on the axis; each layer further back.
            const int column = i % side - side / 2, row = i / side % side - side / 2,
                      layer = i / (side * side);
            o->transform()->setPosition(
                {column * 0.6f, row * 0.6f, hidden ? -30.0f : 30.0f + static_cast<float>(layer)});
            o->transform()->setLocalScale({0.3f, 0.3f, 0.3f});
            auto* r = o->addComponent<MeshRenderer>();
            r->mesh = mesh;
            r->setSharedMaterial(materials[static_cast<size_t>(i % materialCount)]);
            renderers.push_back(r);
        }
        view = camera->worldToCameraMatrix();
        projection = camera->projectionMatrix();
    }
    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual();
        o.screenWidth = kSize;
        o.screenHeight = kSize;
        return o;
    }

    GraphicsDevice device;
    Engine engine;
    SceneRenderer renderer;
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<MeshRenderer*> renderers;
    Matrix4x4 view, projection;
};

void reportAllocations(benchmark::State& state, heapcount::Counts before) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>((heapcount::thisThread() - before).news) /
                           static_cast<double>(state.iterations()));
}

void BM_SceneRenderer(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 3; ++i) scene.renderer.renderFrame();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        scene.device.beginFrame();
        scene.renderer.renderFrame();
        glFinish();
    }
    reportAllocations(state, before);
}

// Renderers of one mesh with `materials` materials, sorted by distance and so mostly interleaved
// when there are several; batched into shared draws or each drawn alone.
void BM_SceneBatching(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 0, static_cast<int>(state.range(1)));
    scene.renderer.batcher().enabled = state.range(2) != 0;
    for (int i = 0; i < 3; ++i) scene.renderer.renderFrame();
    const uint64_t drawsBefore = scene.device.counters().draws;
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        scene.device.beginFrame();
        scene.renderer.renderFrame();
        glFinish();
    }
    reportAllocations(state, before);
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(scene.device.counters().draws - drawsBefore) /
                           static_cast<double>(state.iterations()));
}

void BM_DirectDraws(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The same draws the camera makes: the visible cubes, by material queue then distance.
    std::vector<std::pair<Matrix4x4, Material*>> draws;
    for (MeshRenderer* r : scene.renderers) {
        if (r->transform()->position().z < 0) continue;
        draws.emplace_back(r->transform()->localToWorldMatrix(), r->sharedMaterial().get());
    }
    FrameShaderState& frame = scene.device.frameShaderState();
    auto drawFrame = [&] {
        scene.device.beginFrame();
        frame.setCamera(scene.view, scene.projection, {});
        frame.setScreenSize(kSize, kSize);
        scene.device.clear(true, true, {0, 0, 0, 1});
        for (const auto& [matrix, material] : draws) Graphics::drawMesh(*scene.mesh, matrix, material);
        glFinish();
    };
    for (int i = 0; i < 3; ++i) drawFrame();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) drawFrame();
    reportAllocations(state, before);
}

// Sprites of one texture in an orthographic view, every one moved before each frame, as a game
// that animates them all does: the matrices, bounds, culling, items and quads are all made anew.
void BM_MovedSprites(benchmark::State& state) {
    GraphicsDevice device(gl::createHeadlessContext(), kSize, kSize);
    Engine engine(Scene::options());
    SceneRenderer renderer(engine);
    PackageLoad shaders = AssetPackage::loadFromFile(SHELL_BINARY_DIR "/player/BuiltinShaders.pak",
                                                     &engine.services().get<ShaderLibrary>());
    if (!shaders) {
        state.SkipWithError(shaders.error.c_str());
        return;
    }
    shaders->unload();
    Camera* camera = GameObject::create("camera")->addComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 64;
    camera->transform()->setPosition({0, 0, -10});
    auto texture = std::make_shared<Texture>(32, 32);
    auto sprite = std::make_shared<Sprite>(texture);
    sprite->setPixelsPerUnit(8);
    std::vector<Transform*> moved;
    for (int64_t i = 0; i < state.range(0); ++i) {
        GameObject* o = GameObject::create("sprite");
        o->addComponent<SpriteRenderer>()->sprite = sprite;
        moved.push_back(o->transform());
    }
    int frame = 0;
    auto drawFrame = [&] {
        ++frame;
        for (size_t i = 0; i < moved.size(); ++i) {
            const auto k = static_cast<float>(i * 7 + static_cast<size_t>(frame));
            moved[i]->setPosition({static_cast<float>(static_cast<int>(k) % 128 - 64),
                                   static_cast<float>(static_cast<int>(k * 0.37f) % 128 - 64), 0});
        }
        device.beginFrame();
        renderer.renderFrame();
        glFinish();
    };
    for (int i = 0; i < 3; ++i) drawFrame();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) drawFrame();
    reportAllocations(state, before);
}
BENCHMARK(BM_MovedSprites)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Renderers, then every n-th behind the camera (0: none).
BENCHMARK(BM_SceneRenderer)->Args({1000, 0})->Args({1000, 2})->Args({5000, 0})->Unit(benchmark::kMicrosecond);
// Renderers, materials, batched.
BENCHMARK(BM_SceneBatching)
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 0})
    ->Args({10000, 10, 1})
    ->Args({10000, 10, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectDraws)->Args({1000, 0})->Args({1000, 2})->Args({5000, 0})->Unit(benchmark::kMicrosecond);

struct Idle : Behaviour {
    void update() override {}
};

void BM_IdleBehavioursUiFrame(benchmark::State& state) {
    GraphicsDevice device(gl::createHeadlessContext(), kSize, kSize);
    Engine engine(Scene::options());
    SceneRenderer scene(engine);
    ui::UiCompositor compositor(engine, device);
    compositor.setSceneRenderer(&scene);
    engine.setRenderer(&compositor);
    GameObject::create("camera")->addComponent<Camera>();
    for (int64_t i = 0; i < state.range(0); ++i) GameObject::create("idle")->addComponent<Idle>();
    for (int i = 0; i < 3; ++i) engine.step();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        engine.step();
        glFinish();
    }
    reportAllocations(state, before);
    engine.setRenderer(nullptr);
}
BENCHMARK(BM_IdleBehavioursUiFrame)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
