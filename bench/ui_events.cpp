// One pointer event over a canvas of 1,000 graphics (10 panels of 100 images, 40 x 40 pixels
// each, on a 1920 x 1080 screen), side by side:
//   raycastAll  - the sorted hits at a point, nothing dispatched;
//   pointerMove - one frame in which the mouse moves onto another image: raycast, exit and enter;
//   click       - press and release on an image (two frames): raycasts, down, up and click;
//   emptyFrame  - a frame of the same engine with the mouse at rest, the cost under the others.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/HeapCount.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Counter : public Behaviour,
                public IPointerEnterHandler,
                public IPointerExitHandler,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler {
public:
    void onPointerEnter(PointerEventData&) override { ++events; }
    void onPointerExit(PointerEventData&) override { ++events; }
    void onPointerDown(PointerEventData&) override { ++events; }
    void onPointerUp(PointerEventData&) override { ++events; }
    void onPointerClick(PointerEventData&) override { ++events; }
    static inline long events = 0;
};

struct Scene {
    Scene() : engine(options()) {
        Engine::Scope scope(engine);
        system = GameObject::create("EventSystem")->addComponent<EventSystem>();
        GameObject* canvas = GameObject::createUI("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<GraphicRaycaster>();
        // Panels of 10 x 10 images; the images of a panel are its children.
        for (int p = 0; p < 10; ++p) {
            GameObject* panel = GameObject::createUI("Panel", canvas->transform());
            panel->rectTransform()->setSizeDelta({400, 400});
            panel->rectTransform()->setAnchoredPosition(
                {-900.0f + 200.0f + static_cast<float>(p % 4) * 420.0f,
                 300.0f - static_cast<float>(p / 4) * 420.0f});
            for (int i = 0; i < 100; ++i) {
                GameObject* item = GameObject::createUI("Item", panel->transform());
                item->rectTransform()->setSizeDelta({38, 38});
                item->rectTransform()->setAnchoredPosition({-180.0f + static_cast<float>(i % 10) * 40.0f,
                                                            180.0f - static_cast<float>(i / 10) * 40.0f});
                item->addComponent<Image>();
                item->addComponent<Counter>();
            }
        }
        engine.input().setPointer(points[0]);
        engine.step();
    }
    ~Scene() { engine.shutdown(); }

    static EngineOptions options() {
        EngineOptions o = EngineOptions::manual(1);
        o.screenWidth = 1920;
        o.screenHeight = 1080;
        return o;
    }

    Engine engine;
    EventSystem* system = nullptr;
    // Centres of images in the first and the last panel.
    const Vec2 points[2] = {{80, 260}, {880 + 80, 1100 - 260 - 80}};
};

void allocations(benchmark::State& state, heapcount::Counts before) {
    heapcount::Counts spent = heapcount::thisThread() - before;
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(spent.news), benchmark::Counter::kAvgIterations);
}

void raycastAll(benchmark::State& state) {
    Scene scene;
    PointerEventData data;
    std::vector<RaycastResult> hits;
    size_t n = 0;
    auto before = heapcount::thisThread();
    for (auto _ : state) {
        data.position = scene.points[n++ & 1];
        scene.system->raycastAll(data, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    if (hits.empty()) state.SkipWithError("the points hit nothing");
    allocations(state, before);
}
BENCHMARK(raycastAll)->Unit(benchmark::kMicrosecond);

void pointerMove(benchmark::State& state) {
    Scene scene;
    size_t n = 1;
    long events = Counter::events;
    auto before = heapcount::thisThread();
    for (auto _ : state) {
        scene.engine.input().setPointer(scene.points[n++ & 1]);
        scene.engine.step();
    }
    if (Counter::events == events) state.SkipWithError("no enter or exit was dispatched");
    allocations(state, before);
}
BENCHMARK(pointerMove)->Unit(benchmark::kMicrosecond);

void click(benchmark::State& state) {
    Scene scene;
    long events = Counter::events;
    auto before = heapcount::thisThread();
    for (auto _ : state) {
        scene.engine.input().pressMouse(0);
        scene.engine.step();
        scene.engine.input().releaseMouse(0);
        scene.engine.step();
    }
    if (Counter::events - events < 3 * static_cast<long>(state.iterations()))
        state.SkipWithError("clicks missed");
    allocations(state, before);
}
BENCHMARK(click)->Unit(benchmark::kMicrosecond);

void emptyFrame(benchmark::State& state) {
    Scene scene;
    auto before = heapcount::thisThread();
    for (auto _ : state) scene.engine.step();
    allocations(state, before);
}
BENCHMARK(emptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
