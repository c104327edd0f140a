// Object templates from JSON text: a template or a TemplateError naming it, nothing else.
#include <cstdint>
#include <string_view>

#include "engine/assets/ObjectTemplate.h"

namespace {
// Walks the parsed tree the way instantiation does.
size_t countNodes(const engine::TemplateNode& node) {
    size_t count = 1;
    for (const auto& child : node.children) count += countNodes(child);
    return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        engine::ObjectTemplate parsed = engine::ObjectTemplate::parse(text, "fuzz");
        if (countNodes(parsed.root()) == 0) __builtin_trap();
        for (const auto& child : parsed.root().children) {
            if (parsed.root().find(child.name) == nullptr) __builtin_trap();
        }
        // A parsed template survives a copy of its component fields.
        engine::ObjectTemplate copy = parsed;
        (void)copy;
    } catch (const engine::TemplateError&) {
    }
    return 0;
}
