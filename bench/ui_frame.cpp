// One boot-screen frame at 2800x1080 composed by the CPU painter and by the GPU painter, side by
// side: a background stretched over the frame, a logo, a progress bar and the FPS text. Then whole
// engine frames of a still UI of panels and images drawn through the UI compositor.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/HeapCount.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/gl/GlContext.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UiCompositor.h"
#include "tests/support/Painter.h"

using namespace engine;

namespace {

constexpr int frameWidth = 2800, frameHeight = 1080;

std::shared_ptr<Texture> image(int w, int h) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->setPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
    return t;
}

struct Scene {
    std::shared_ptr<Texture> background = image(1280, 720);
    std::shared_ptr<Texture> logo = image(256, 256);
    FontPtr font = Font::loadDefault(32);
};

template <class P>
void compose(P& p, const Scene& s) {
    p.drawImage(*s.background, Rect(0, 0, 1280, 720), Rect(0, 0, frameWidth, frameHeight));
    p.drawImage(*s.logo, Rect(0, 0, 256, 256), Rect(1272, 312, 256, 256), Color(1, 1, 1, 0.9f));
    p.fillRect(Rect(400, 900, 2000, 24), Color(0, 0, 0, 0.5f));
    p.fillRect(Rect(404, 904, 1200, 16), Color(0.2f, 0.8f, 0.3f, 1));
    p.drawText(*s.font, "FPS: 30", Vec2(0, 0), Color(0, 0, 0, 1));
}

void cpuPainter(benchmark::State& state) {
    Scene scene;
    Texture frame(frameWidth, frameHeight);
    for (auto _ : state) {
        frame.fill({0, 0, 0, 255});
        Painter painter(frame);
        compose(painter, scene);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(cpuPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

void gpuPainter(benchmark::State& state) {
    Scene scene;
    GraphicsDevice device(gl::createHeadlessContext(), frameWidth, frameHeight);
    // The painter's shaders are the engine's; without one it draws nothing.
    Engine engine(EngineOptions::manual());
    Texture corner(1, 1);
    for (auto _ : state) {
        device.beginFrame();
        device.clear(true, true, Color::black());
        {
            GpuPainter painter(device, frameWidth, frameHeight);
            compose(painter, scene);
        }
        // Reading a pixel waits for the frame to be drawn, so the GPU's work is counted.
        device.readPixels(corner, {0, 0, 1, 1});
        device.endFrame();
    }
}
BENCHMARK(gpuPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

// A canvas of `panels` masked panels, each holding a row of 20 images, none of which changes.
void compositorFrame(benchmark::State& state) {
    const int panels = static_cast<int>(state.range(0));
    EngineOptions options = EngineOptions::manual();
    options.screenWidth = 1280;
    options.screenHeight = 720;
    Engine engine(options);
    GraphicsDevice device(gl::createHeadlessContext(), options.screenWidth, options.screenHeight);
    ui::UiCompositor compositor(engine, device);
    engine.setRenderer(&compositor);
    GameObject* canvas = GameObject::createUI("Canvas");
    canvas->addComponent<ui::Canvas>();
    for (int p = 0; p < panels; ++p) {
        GameObject* panel = GameObject::createUI("Panel", canvas->transform());
        panel->rectTransform()->setSizeDelta({1200, 30});
        panel->rectTransform()->setAnchoredPosition({0, 340.0f - 35.0f * static_cast<float>(p % 20)});
        panel->addComponent<ui::RectMask2D>();
        panel->addComponent<ui::Image>()->setColor({0.1f, 0.1f, 0.1f, 1});
        for (int i = 0; i < 20; ++i) {
            GameObject* cell = GameObject::createUI("Cell", panel->transform());
            cell->rectTransform()->setSizeDelta({50, 24});
            cell->rectTransform()->setAnchoredPosition({-570.0f + 60.0f * static_cast<float>(i), 0});
            cell->addComponent<ui::Image>()->setColor({0.05f * static_cast<float>(i), 0.5f, 0.2f, 1});
        }
    }
    Texture corner(1, 1);
    for (int i = 0; i < 3; ++i) engine.step();
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        engine.step();
        device.readPixels(corner, {0, 0, 1, 1});
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>((heapcount::thisThread() - before).news) /
                           static_cast<double>(state.iterations()));
    engine.setRenderer(nullptr);
}
BENCHMARK(compositorFrame)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
