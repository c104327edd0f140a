/*
 * Keeps one process-wide table from feature type names to the functions that create them.
 */
#include "engine/pipeline/RendererFeatureRegistry.h"

#include "engine/core/Registry.h"
#include "engine/pipeline/ScriptableRendererFeature.h"

namespace engine {

namespace {
Registry<RendererFeatureRegistry::Factory>& factories() {
    // Built on first use, so a registration made during static initialisation in another source
    // file still finds a constructed table.
    static Registry<RendererFeatureRegistry::Factory> registry("renderer features");
    return registry;
}
}  // namespace

void RendererFeatureRegistry::add(std::string_view typeName, Factory factory) {
    factories().add(std::string(typeName), factory);
}

std::shared_ptr<ScriptableRendererFeature> RendererFeatureRegistry::make(std::string_view typeName) {
    const Factory* factory = factories().find(typeName);
    return factory ? (*factory)() : nullptr;
}

std::vector<std::string> RendererFeatureRegistry::names() {
    return factories().names();
}

}  // namespace engine
