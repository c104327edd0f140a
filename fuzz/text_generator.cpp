// The UI text generator on untrusted text: markup, UTF-8 and layout settings taken from the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ui/TextGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine::ui;
    if (size < 4) return 0;
    static TextGenerator generator;
    TextGenerationSettings s;
    // A few sizes: the glyph atlas keeps every glyph it was given, by design, and the fuzzer would
    // otherwise measure that rather than the parser and the layout.
    s.fontSize = 6 + (data[0] % 4) * 6;
    s.resizeTextMinSize = 8;
    s.resizeTextMaxSize = 16;
    s.generationExtents = {static_cast<float>(data[1] * 2), static_cast<float>(data[2])};
    s.richText = (data[3] & 1) != 0;
    s.horizontalOverflow = (data[3] & 2) ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap;
    s.verticalOverflow = (data[3] & 4) ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate;
    s.resizeTextForBestFit = (data[3] & 8) != 0;
    s.vertexLayout = (data[3] & 16) ? VertexLayout::Full : VertexLayout::Compact;
    s.textAnchor = static_cast<TextAnchor>(data[3] % 9);
    std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    generator.populate(text, s);
    // Every vertex index a component may read is inside the list; the counts agree.
    if (generator.vertexCount() % 4 != 0) __builtin_trap();
    if (s.vertexLayout == VertexLayout::Full && generator.vertexCount() != generator.characterCount() * 4)
        __builtin_trap();
    return 0;
}
