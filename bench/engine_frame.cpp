// One frame of the engine with many enabled behaviours whose frame call does nothing:
// the cost of the dispatch itself.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {

struct Idle : engine::Behaviour {
    void update() override {}
};

void BM_FrameWithIdleBehaviours(benchmark::State& state) {
    engine::Engine e(engine::EngineOptions::manual());
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) engine::GameObject::create("b")->addComponent<Idle>();
    e.step();  // first-frame calls
    for (auto _ : state) e.step();
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Destroying a whole scene of objects at the end of one frame.
void BM_DestroyObjectsInOneFrame(benchmark::State& state) {
    engine::Engine e(engine::EngineOptions::manual());
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) engine::GameObject::create("b")->addComponent<Idle>();
        e.step();
        state.ResumeTiming();
        for (engine::GameObject* root : e.world().rootObjects()) engine::GameObject::destroy(root);
        e.step();
    }
}
BENCHMARK(BM_DestroyObjectsInOneFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
