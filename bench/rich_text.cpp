// LinkImageTextII on a chat-sized rich text (about 2,000 characters of markup with 20 links and
// 10 inline images) in a 600-unit-wide box at 22 units, with the glyphs already in the atlas.
// Side by side in one run:
//   generatorAlone    the text generator laying out the component's output text, as the toolkit's
//                     own mesh build does;
//   componentOwnWork  what the component adds on every rebuild: the parse on the vertices-dirty
//                     notification and the mesh step (placeholders, link boxes, the dash, the
//                     underlines, and the copy of the vertices), with the layout cached;
//   parseOnly         the parse alone;
//   wholeRebuild      notification and rebuild with the layout generated afresh.
// The component's own work should stay at most half the generator's.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/HeapCount.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "shell/ui/LinkImageTextII.h"

using namespace engine;
using GameLib::ui::LinkImageTextII;

namespace {

// About 2,000 characters of output text; the first 40 words carry the links and the images.
std::string markup() {
    std::string s;
    size_t shown = 0;
    int links = 0, images = 0;
    for (int i = 0; shown < 2000 || links < 20 || images < 10; ++i) {
        std::string word = "Player" + std::to_string(i);
        std::string tail = " says: meet me at the gate soon. ";
        shown += word.size() + tail.size();
        if (i % 3 == 0) word = "<color=#FF8000>" + word + "</color>";
        if (i % 2 == 0 && links < 20) {
            word = "<a href=player:" + std::to_string(i) + " u=" + std::to_string(links % 2) +
                   " ucolor=#3366FF>" + word + "</a>";
            ++links;
        }
        if (i % 4 == 1 && images < 10) {
            word += "<quad name=icon" + std::to_string(images) + " size=22 width=1/>";
            ++images;
        }
        s += word + tail;
    }
    return s;
}

struct Scene {
    Engine engine{EngineOptions::manual(1)};
    LinkImageTextII* text = nullptr;

    Scene() {
        GameObject* canvas = GameObject::createUI("Canvas");
        canvas->addComponent<ui::Canvas>();
        GameObject* go = GameObject::createUI("Chat", canvas->transform());
        go->rectTransform()->setSizeDelta({600, 4000});
        text = go->addComponent<LinkImageTextII>();
        text->setFontSize(22);
        text->setText(markup());
        text->rebuildIfDirty();  // glyphs into the atlas
    }
};

void counters(benchmark::State& state, const LinkImageTextII& t, heapcount::Counts before) {
    heapcount::Counts used = heapcount::thisThread() - before;
    state.counters["allocs/rebuild"] =
        static_cast<double>(used.news) / static_cast<double>(state.iterations());
    state.counters["links"] = static_cast<double>(t.hrefInfos().size());
    state.counters["images"] = static_cast<double>(t.m_positionList.size());
    state.counters["verts"] = static_cast<double>(t.mesh().currentVertCount());
}

void generatorAlone(benchmark::State& state) {
    Scene scene;
    ui::TextGenerator generator;
    ui::TextGenerationSettings settings = scene.text->getGenerationSettings({600, 4000});
    const std::string output = scene.text->outputText();
    generator.populate(output, settings);
    for (auto _ : state) {
        generator.populate(output, settings);
        benchmark::DoNotOptimize(generator.verts().data());
    }
    state.counters["chars"] = static_cast<double>(output.size());
    state.counters["markup"] = static_cast<double>(scene.text->text().size());
    state.counters["verts"] = static_cast<double>(generator.vertexCount());
}

void componentOwnWork(benchmark::State& state) {
    Scene scene;
    LinkImageTextII& t = *scene.text;
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        t.setVerticesDirty();
        t.rebuildIfDirty();
        benchmark::DoNotOptimize(t.mesh().vertices().data());
    }
    counters(state, t, before);
}

void parseOnly(benchmark::State& state) {
    Scene scene;
    LinkImageTextII& t = *scene.text;
    heapcount::Counts before = heapcount::thisThread();
    for (auto _ : state) {
        t.UpdateQuadImage();
        benchmark::DoNotOptimize(t.outputText().data());
    }
    counters(state, t, before);
}

void wholeRebuild(benchmark::State& state) {
    Scene scene;
    LinkImageTextII& t = *scene.text;
    for (auto _ : state) {
        t.setVerticesDirty();
        t.cachedTextGenerator().invalidate();
        t.rebuildIfDirty();
        benchmark::DoNotOptimize(t.mesh().vertices().data());
    }
    counters(state, t, {});
}

}  // namespace

BENCHMARK(generatorAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(componentOwnWork)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeRebuild)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
