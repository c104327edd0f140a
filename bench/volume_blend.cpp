// Blending a camera's volume stack: 50 volumes whose profiles each hold the four effect
// components with every parameter overridden, against the empty scene (the reset alone) in the
// same run. The camera moves every frame, so local volumes measure their distances anew.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/HeapCount.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeManager.h"
#include "shell/render/pipeline/CameraBlur.h"
#include "shell/render/pipeline/DispersionGlobal.h"
#include "shell/render/pipeline/DistortionGlobal.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"

namespace {

std::shared_ptr<engine::VolumeProfile> fullProfile(float v) {
    auto p = std::make_shared<engine::VolumeProfile>();
    p->add<CameraBlur>().blurAmountX.setValue(v);
    p->add<DispersionGlobal>().Scale.setValue(v * 0.001f);
    p->add<DistortionGlobal>().DistortFactorX.setValue(v);
    p->add<RadiaBlurGlobal>().RadiaBlurBlur.setValue(v);
    for (const auto& c : p->components()) c->setAllOverridesTo(true);
    return p;
}

// `volumes` volumes, `globals` of them global, the rest local boxes along x that the camera
// passes through; priorities interleaved so that the order is not the order of creation.
struct Scene {
    engine::Engine engine{engine::EngineOptions::manual()};
    engine::Camera* camera = engine::GameObject::create("cam")->addComponent<engine::Camera>();
    engine::VolumeManager& manager = engine::VolumeManager::of(engine);

    Scene(int volumes, int globals) {
        for (int i = 0; i < volumes; ++i) {
            auto* v = engine::GameObject::create("volume")->addComponent<engine::Volume>();
            v->sharedProfile = fullProfile(static_cast<float>(i));
            v->setPriority(static_cast<float>((i * 37) % volumes));
            v->weight = 0.5f + 0.01f * static_cast<float>(i % 50);
            if (i >= globals) {
                v->isGlobal = false;
                v->blendDistance = 3;
                v->transform()->setPosition({static_cast<float>(i) * 4, 0, 0});
                v->gameObject()->addComponent<engine::BoxCollider>()->setSize({2, 2, 2});
            }
        }
        engine.step();
    }
};

void run(benchmark::State& state, int volumes, int globals) {
    Scene scene(volumes, globals);
    float x = 0;
    scene.manager.update(*scene.camera);  // the stack exists from here on
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        x = x > 200 ? 0 : x + 0.37f;
        scene.camera->transform()->setPosition({x, 0, 0});
        benchmark::DoNotOptimize(&scene.manager.update(*scene.camera));
    }
    heapcount::Counts allocated = heapcount::thisThread() - before;
    state.counters["allocs/update"] = benchmark::Counter(
        static_cast<double>(allocated.news + allocated.blocks), benchmark::Counter::kAvgIterations);
}

void BM_VolumeStackNoVolumes(benchmark::State& state) {
    run(state, 0, 0);
}
BENCHMARK(BM_VolumeStackNoVolumes)->Unit(benchmark::kMicrosecond);

void BM_VolumeStack50Global(benchmark::State& state) {
    run(state, 50, 50);
}
BENCHMARK(BM_VolumeStack50Global)->Unit(benchmark::kMicrosecond);

void BM_VolumeStack50Local(benchmark::State& state) {
    run(state, 50, 0);
}
BENCHMARK(BM_VolumeStack50Local)->Unit(benchmark::kMicrosecond);

void BM_VolumeStack10Global40Local(benchmark::State& state) {
    run(state, 50, 10);
}
BENCHMARK(BM_VolumeStack10Global40Local)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
