/*
 * Turns pipeline settings in JSON into a RenderPipelineAsset, working down from the document to
 * its renderers and their features. Each level reads its own keys through JsonFields and passes a
 * growing "where" text to the level below, so an error can name the place it came from. The asset
 * is returned only after the whole text has been accepted; a failure on the way leaves by
 * exception.
 */
#include "engine/pipeline/RenderPipelineFormat.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/JsonReader.h"
#include "engine/pipeline/FeatureSettings.h"
#include "engine/pipeline/RendererFeatureRegistry.h"
#include "engine/pipeline/ScriptableRendererFeature.h"

namespace engine {

namespace {

using json = nlohmann::json;

std::shared_ptr<ScriptableRendererFeature> feature(const JsonReader& in, const json& j,
                                                   const std::string& where, bool build) {
    JsonFields f(in, j, where);
    std::optional<std::string> type = f.optional<std::string>("type");
    if (!type) f.fail("\"type\" must name a feature type");
    auto feature = RendererFeatureRegistry::make(*type);
    if (!feature) f.fail("unknown feature type \"" + *type + "\"");
    feature->setName(f.get("name", *type));
    const bool active = f.get("active", true);
    const json* settings = f.any("settings");
    f.done();
    try {
        // Missing settings are read as an empty object, so readSettings runs for every feature.
        // What it throws is reported again with the place added, such as: renderer 0 "Forward":
        // feature 1, then the type in brackets.
        feature->readSettings(settings ? *settings : json::object());
    } catch (const std::invalid_argument& e) {
        in.fail(where + " (" + *type + ")", e.what());
    }
    feature->setActiveQuietly(active);
    if (build) feature->settingsChanged();  // a loaded feature is built, active or not
    return feature;
}

std::shared_ptr<ScriptableRendererData> renderer(const JsonReader& in, const json& j, std::string where,
                                                 bool build) {
    JsonFields f(in, j, where);
    auto data = std::make_shared<ScriptableRendererData>();
    if (std::optional<std::string> name = f.optional<std::string>("name")) {
        data->setName(*name);
        where += " \"" + *name + "\"";
    }
    const json* features = f.array("features");
    f.done();
    // A renderer without a feature list is accepted and has no features, while a document without
    // "renderers" is refused.
    for (size_t i = 0; features && i < features->size(); ++i) {
        data->rendererFeatures.push_back(
            feature(in, (*features)[i], where + ": feature " + std::to_string(i), build));
    }
    return data;
}

}  // namespace

std::shared_ptr<RenderPipelineAsset> parseRenderPipeline(std::string_view text, const std::string& name,
                                                         bool build) {
    const JsonReader in = JsonReader::raising<RenderPipelineError>("pipeline settings '" + name + "'");
    // Exists only when build is false and lives until this function returns, so it spans every
    // readSettings call below.
    std::optional<FeatureSettings::CheckOnly> checking;
    if (!build) checking.emplace();
    // With exceptions turned off, bad JSON comes back as a discarded value, which is then reported
    // through the reader like other errors.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) in.fail("", "not JSON");
    if (!doc.is_object()) in.fail("", "expected an object, got " + JsonReader::describe(doc));
    JsonFields f(in, doc, "");
    auto asset = std::make_shared<RenderPipelineAsset>();
    asset->setName(name);
    if (auto scale = f.within<float>("renderScale", 0.1, 1)) asset->setRenderScale(*scale);
    const json* renderers = f.array("renderers");
    const json* defaultRenderer = f.any("defaultRenderer");
    f.done();
    if (!renderers) f.fail("\"renderers\" must be a list");
    std::vector<std::shared_ptr<ScriptableRendererData>> list;
    for (size_t r = 0; r < renderers->size(); ++r) {
        list.push_back(renderer(in, (*renderers)[r], "renderer " + std::to_string(r), build));
    }
    // The index can be checked only once the list is complete: two renderers allow 0 and 1. When
    // the key is absent the index stays 0, even for an empty list, and RenderPipeline's own range
    // check then draws without passes.
    if (defaultRenderer) {
        const int index = in.value<int>(*defaultRenderer, f.where("defaultRenderer"));
        if (index < 0 || static_cast<size_t>(index) >= list.size()) {
            f.refuse("defaultRenderer",
                     "expected the index of one of the renderers, got " + std::to_string(index));
        }
        asset->defaultRendererIndex = index;
    }
    asset->setRendererDataList(std::move(list));
    return asset;
}

std::shared_ptr<RenderPipelineAsset> loadRenderPipeline(AssetPackage& package, const std::string& name) {
    std::optional<std::string> text = package.loadText(name);
    if (!text) return nullptr;
    return parseRenderPipeline(*text, name);
}

}  // namespace engine
