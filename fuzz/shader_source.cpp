// Shader files from text: a parsed shader or a ShaderError naming the file, nothing else.
#include <cstdint>
#include <string_view>

#include "engine/gfx/ShaderSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        engine::ShaderSource s = engine::ShaderSource::parse(text, "fuzz");
        // What the engine relies on after a parse: a name, passes with both stages, bounded variants.
        if (s.name.empty() || s.passes.empty() || s.variantCount() == 0 || s.variantCount() > 256)
            __builtin_trap();
        for (const auto& pass : s.passes)
            if (pass.vertex.code.empty() || pass.fragment.code.empty()) __builtin_trap();
    } catch (const engine::ShaderError&) {
    }
    return 0;
}
