/*
 * Turns pipeline settings text into a RenderPipelineAsset, checking each value before it is used
 * and stopping at the first fault. parseRenderPipeline walks the renderers and hands each feature
 * entry to Reader::feature, which makes the object through RendererFeatureRegistry, so the types
 * must be registered beforehand. The location text grows on the way down, so an error can name the
 * renderer and the feature.
 */
#include "engine/pipeline/RenderPipelineFormat.h"

#include <cmath>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/JsonReader.h"
#include "engine/pipeline/FeatureSettings.h"
#include "engine/pipeline/RendererFeatureRegistry.h"
#include "engine/pipeline/ScriptableRendererFeature.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Adds the reading of one feature to the shared JSON checks. The code after a fail() counts on it
// not returning: a null feature, for example, is used right after its check.
class Reader : public JsonReader<RenderPipelineError> {
public:
    explicit Reader(const std::string& name) : JsonReader("pipeline settings '" + name + "'") {}

    std::shared_ptr<ScriptableRendererFeature> feature(const json& f, const std::string& where, bool build) const {
        onlyKeys(f, {"type", "name", "active", "settings"}, where);
        if (!f.contains("type") || !f["type"].is_string()) fail(where, "\"type\" must name a feature type");
        const std::string type = f["type"].get<std::string>();
        auto feature = RendererFeatureRegistry::make(type);
        if (!feature) fail(where, "unknown feature type \"" + type + "\"");
        // The type name stands in until a "name" key replaces it.
        feature->setName(type);
        if (f.contains("name")) {
            if (!f["name"].is_string()) fail(where, "\"name\" must be a text");
            feature->setName(f["name"].get<std::string>());
        }
        bool active = true;
        if (f.contains("active")) {
            if (!f["active"].is_boolean()) fail(where, "\"active\" must be true or false");
            active = f["active"].get<bool>();
        }
        try {
            // readSettings runs even without a "settings" key, on an empty object. Its
            // invalid_argument knows nothing of the place, so it is raised again with one, such
            // as: renderer 0 "Forward": feature 1 (RadiaBlurVolumeFeature).
            feature->readSettings(f.contains("settings") ? f["settings"] : json::object());
        } catch (const std::invalid_argument& e) {
            fail(where + " (" + type + ")", e.what());
        }
        // The settings and the active flag must be in place before settingsChanged, which builds
        // the feature from them.
        feature->setActiveQuietly(active);
        if (build) feature->settingsChanged();  // a loaded feature is built, active or not
        return feature;
    }
};

}  // namespace

std::shared_ptr<RenderPipelineAsset> parseRenderPipeline(std::string_view text, const std::string& name, bool build) {
    Reader in(name);
    // Exists only for a check without building, and stays in scope until the function returns or
    // throws, so it covers the reading of every feature.
    std::optional<FeatureSettings::CheckOnly> checking;
    if (!build) checking.emplace();
    // With exceptions turned off, bad text gives a discarded value, which is reported as a
    // RenderPipelineError like the other faults.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) in.fail("", "not JSON");
    in.onlyKeys(doc, {"renderScale", "defaultRenderer", "renderers"}, "");
    auto asset = std::make_shared<RenderPipelineAsset>();
    asset->setName(name);
    if (doc.contains("renderScale")) {
        const json& s = doc["renderScale"];
        // Tested here because setRenderScale would quietly turn 1.5 into 1 instead of refusing it.
        if (!s.is_number() || !(s.get<double>() >= 0.1 && s.get<double>() <= 1)) {
            in.fail("renderScale", "expected a number from 0.1 to 1");
        }
        asset->setRenderScale(s.get<float>());
    }
    // The list is required but may be empty; the default index then stays 0 and matches no
    // renderer.
    if (!doc.contains("renderers") || !doc["renderers"].is_array()) in.fail("", "\"renderers\" must be a list");
    std::vector<std::shared_ptr<ScriptableRendererData>> list;
    for (size_t r = 0; r < doc["renderers"].size(); ++r) {
        const json& rd = doc["renderers"][r];
        std::string where = "renderer " + std::to_string(r);
        in.onlyKeys(rd, {"name", "features"}, where);
        auto data = std::make_shared<ScriptableRendererData>();
        if (rd.contains("name")) {
            if (!rd["name"].is_string()) in.fail(where, "\"name\" must be a text");
            data->setName(rd["name"].get<std::string>());
            where += " \"" + data->name() + "\"";
        }
        if (rd.contains("features")) {
            if (!rd["features"].is_array()) in.fail(where, "\"features\" must be a list");
            for (size_t i = 0; i < rd["features"].size(); ++i) {
                data->rendererFeatures.push_back(
                    in.feature(rd["features"][i], where + ": feature " + std::to_string(i), build));
            }
        }
        list.push_back(std::move(data));
    }
    // Read after the renderers because the range depends on their number: two renderers allow 0
    // and 1. The comparison is made in 64 bits before narrowing to int, so 4294967296 is refused
    // rather than becoming 0.
    if (doc.contains("defaultRenderer")) {
        const json& d = doc["defaultRenderer"];
        if (!d.is_number_integer() || d.get<int64_t>() < 0 || d.get<int64_t>() >= static_cast<int64_t>(list.size())) {
            in.fail("defaultRenderer", "expected the index of one of the renderers");
        }
        asset->defaultRendererIndex = d.get<int>();
    }
    asset->setRendererDataList(std::move(list));
    return asset;
}

std::shared_ptr<RenderPipelineAsset> loadRenderPipeline(AssetPackage& package, const std::string& name) {
    std::optional<std::string> text = package.loadText(name);
    // A missing entry is not an error, unlike an entry that cannot be parsed.
    if (!text) return nullptr;
    return parseRenderPipeline(*text, name);
}

}  // namespace engine
