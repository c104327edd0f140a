// The text generator on its own: one populate() of a chat-sized text (about 2,000 characters) in a
// 600-unit-wide box at 22 units, with the glyphs already in the atlas, as a text component does it
// on every rebuild. Plain text against the same words with colour, style and quad tags, in both
// vertex layouts. Other UI text benchmarks (rich-text components) measure against these.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/ui/TextGenerator.h"

using namespace engine;
using namespace engine::ui;

namespace {

std::string plainText() {
    std::string s;
    for (int i = 0; s.size() < 2000; ++i)
        s += "Player" + std::to_string(i) + " says: meet me at the gate soon. ";
    return s;
}

// The same words, every few with a tag around them, and ten inline image placeholders.
std::string richText() {
    std::string s;
    for (int i = 0; s.size() < 2000; ++i) {
        std::string word = "Player" + std::to_string(i);
        if (i % 3 == 0) word = "<color=#FF8000>" + word + "</color>";
        if (i % 7 == 0) word = "<b>" + word + "</b>";
        if (i % 4 == 0 && i < 40) word += "<quad name=icon size=22 width=1/>";
        s += word + " says: meet me at the gate soon. ";
    }
    return s;
}

TextGenerationSettings settings(VertexLayout layout) {
    TextGenerationSettings s;
    s.fontSize = 22;
    s.generationExtents = {600, 0};
    s.vertexLayout = layout;
    return s;
}

void populate(benchmark::State& state, const std::string& text, VertexLayout layout) {
    TextGenerator generator;
    TextGenerationSettings s = settings(layout);
    generator.populate(text, s);  // glyphs into the atlas
    for (auto _ : state) {
        generator.populate(text, s);
        benchmark::DoNotOptimize(generator.verts().data());
    }
    state.counters["chars"] = static_cast<double>(generator.characterCount());
    state.counters["verts"] = static_cast<double>(generator.vertexCount());
    state.counters["lines"] = static_cast<double>(generator.lineCount());
}

void plainCompact(benchmark::State& state) {
    populate(state, plainText(), VertexLayout::Compact);
}
void richCompact(benchmark::State& state) {
    populate(state, richText(), VertexLayout::Compact);
}
void richFull(benchmark::State& state) {
    populate(state, richText(), VertexLayout::Full);
}

// For scale: the GUI labels' layout of the same plain text (one line, no vertices, no tags).
void fontLayoutPlain(benchmark::State& state) {
    const FontPtr& font = TextGenerator::defaultFont()->sized(22);
    std::string text = plainText();
    for (auto _ : state) benchmark::DoNotOptimize(font->layout(text).glyphs.data());
}

void preferredHeight(benchmark::State& state) {
    TextGenerator generator;
    std::string text = richText();
    TextGenerationSettings s = settings(VertexLayout::Compact);
    for (auto _ : state) benchmark::DoNotOptimize(generator.getPreferredHeight(text, s));
}

}  // namespace

BENCHMARK(plainCompact)->Unit(benchmark::kMicrosecond);
BENCHMARK(richCompact)->Unit(benchmark::kMicrosecond);
BENCHMARK(richFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(fontLayoutPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(preferredHeight)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
