/*
 * Maps type names to factory functions, so a feature can be made from the name in the settings;
 * add must run before make asks for that name.
 */
#include "engine/pipeline/RendererFeatureRegistry.h"

#include <map>

#include "engine/pipeline/ScriptableRendererFeature.h"

namespace engine {

namespace {
// Being created on first use, the map is ready even for registrations during static
// initialisation. std::less<> allows lookup by string_view without building a string.
std::map<std::string, RendererFeatureRegistry::Factory, std::less<>>& factories() {
    static std::map<std::string, RendererFeatureRegistry::Factory, std::less<>> map;
    return map;
}
}  // namespace

void RendererFeatureRegistry::add(std::string_view typeName, Factory factory) {
    factories()[std::string(typeName)] = factory;
}

std::shared_ptr<ScriptableRendererFeature> RendererFeatureRegistry::make(std::string_view typeName) {
    auto it = factories().find(typeName);
    return it == factories().end() ? nullptr : it->second();
}

std::vector<std::string> RendererFeatureRegistry::names() {
    std::vector<std::string> out;
    for (const auto& [name, f] : factories()) out.push_back(name);
    return out;
}

}  // namespace engine
