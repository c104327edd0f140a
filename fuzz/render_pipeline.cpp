// Pipeline settings from JSON text, against the shell's feature types, checked the way the
// packing tool checks them: an asset or a RenderPipelineError, nothing else; a read asset's
// default renderer is one of its renderers and its scale lies within 0.1..1.
#include <cstdint>
#include <string_view>

#include "engine/pipeline/RenderPipelineFormat.h"
#include "shell/render/pipeline/RenderFeatures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerShellRenderFeatures(), true);
    (void)registered;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<engine::RenderPipelineAsset> asset;
    try {
        asset = engine::parseRenderPipeline(text, "fuzz", false);
    } catch (const engine::RenderPipelineError&) {
        return 0;
    }
    const size_t renderers = asset->rendererDataList().size();
    if (asset->defaultRendererIndex < 0) __builtin_trap();
    if (renderers > 0 && static_cast<size_t>(asset->defaultRendererIndex) >= renderers) __builtin_trap();
    if (!(asset->renderScale() >= 0.1f && asset->renderScale() <= 1.0f)) __builtin_trap();
    return 0;
}
