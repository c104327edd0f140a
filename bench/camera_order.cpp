// Finding the cameras to draw with: the engine's depth order against searching the scene for
// enabled cameras and sorting them, in scenes of many objects and a few cameras.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"

namespace {

struct Scene {
    engine::Engine engine{engine::EngineOptions::manual()};
    explicit Scene(int objects) {
        engine::GameObject* parent = nullptr;
        for (int i = 0; i < objects; ++i) {
            // Some depth to the hierarchy, as a game scene has.
            engine::GameObject* go =
                engine::GameObject::create("o", i % 8 && parent ? parent->transform() : nullptr);
            if (i % 8 == 0) parent = go;
            if (i % (objects / 4) == 0) go->addComponent<engine::Camera>()->setDepth(static_cast<float>(-i));
        }
        engine.step();
    }
};

// What reading the cameras cost before the engine kept them in order.
std::vector<engine::Camera*> scanScene(engine::Engine& e) {
    std::vector<engine::Camera*> cameras;
    for (engine::GameObject* root : e.world().rootObjects()) {
        for (engine::Camera* c : root->getComponentsInChildren<engine::Camera>()) {
            if (c->isActiveAndEnabled()) cameras.push_back(c);
        }
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](engine::Camera* a, engine::Camera* b) { return a->depth() < b->depth(); });
    return cameras;
}

void BM_AllCamerasFromTheDepthOrder(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(engine::Camera::allCameras());
}
BENCHMARK(BM_AllCamerasFromTheDepthOrder)->Arg(1000)->Arg(10000);

void BM_AllCamerasBySearchingTheScene(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(scanScene(scene.engine));
}
BENCHMARK(BM_AllCamerasBySearchingTheScene)->Arg(1000)->Arg(10000);

// A depth change before every read: the order is rebuilt each time.
void BM_AllCamerasAfterADepthChange(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    engine::Camera* first = engine::Camera::allCameras().front();
    float depth = 0;
    for (auto _ : state) {
        first->setDepth(depth += 1);
        benchmark::DoNotOptimize(engine::Camera::allCameras());
    }
}
BENCHMARK(BM_AllCamerasAfterADepthChange)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
