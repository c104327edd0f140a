/*
 * Checks how JSON text becomes a render pipeline asset, and how bad text is refused. TunedFeature,
 * registered under its own name, stands for a feature with settings: the parser makes it from
 * "type", and its readSettings() copies the values into public fields that the tests compare. One
 * test follows a good document through loading and later edits, counting Create() calls. The other
 * feeds in faulty documents and expects a RenderPipelineError that says where the fault is.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "PipelineFixture.h"
#include "engine/pipeline/FeatureSettings.h"
#include "engine/pipeline/RenderPipelineFormat.h"
#include "engine/pipeline/RendererFeatureRegistry.h"

namespace engine::test {
namespace {

// A feature with one setting of each kind the settings reader knows.
class TunedFeature : public ScriptableRendererFeature {
public:
    const char* typeName() const override { return "TunedFeature"; }
    void Create() override { ++creates; }
    void AddRenderPasses(ScriptableRenderer&, RenderingData&) override {}
    // The fields keep their defaults for keys the JSON leaves out, which is why each has an
    // initialiser or an empty default.
    void readSettings(const nlohmann::json& json) override {
        FeatureSettings in(json);
        in.read("event", event);
        in.read("strength", strength);
        in.read("soft", soft);
        in.read("label", label);
        in.read("material", material);
        // Comes after the last read. The "colour" case below expects a key that none of these
        // reads names to be refused.
        in.done();
    }
    int creates = 0;
    int event = 0;
    float strength = 0;
    bool soft = false;
    std::string label;
    MaterialPtr material;
};

class PipelineFormatTest : public SceneTest {
protected:
    // The fixture is constructed anew for each test, but a static local is initialised once per
    // process, so add() runs once. The comma operator discards its result and gives the flag its
    // value.
    PipelineFormatTest() {
        // The registry is the process's and refuses a second registration.
        static const bool registered = (RendererFeatureRegistry::add<TunedFeature>("TunedFeature"), true);
        (void)registered;
    }
};

TEST_F(PipelineFormatTest, SettingsBuildRenderersWithOrderedFeaturesEachCreatedOnLoad) {
    // The default renderer is a zero-based index, so 1 picks "Effects". The second feature leaves
    // out its name and most settings to show the defaults, and gives an explicit null material.
    auto asset = parseRenderPipeline(R"({
        "renderScale": 0.5, "defaultRenderer": 1,
        "renderers": [
          { "name": "Plain" },
          { "name": "Effects", "features": [
              { "type": "TunedFeature", "name": "first", "settings": {
                  "event": 500, "strength": 2.5, "soft": true, "label": "glow", "material": "Unlit/Texture" } },
              { "type": "TunedFeature", "active": false, "settings": { "material": null } } ] } ] })",
                                     "main");
    EXPECT_EQ(asset->name(), "main");
    EXPECT_FLOAT_EQ(asset->renderScale(), 0.5f);
    EXPECT_EQ(asset->defaultRendererIndex, 1);
    ASSERT_EQ(asset->rendererDataList().size(), 2u);
    EXPECT_EQ(asset->rendererDataList()[0]->name(), "Plain");
    EXPECT_TRUE(asset->rendererDataList()[0]->rendererFeatures.empty());
    const auto& features = asset->rendererDataList()[1]->rendererFeatures;
    ASSERT_EQ(features.size(), 2u);
    // The casts are unchecked and rely on both entries having the type TunedFeature in the text
    // above. The size is asserted first so that neither index can run past the end.
    auto& first = static_cast<TunedFeature&>(*features[0]);
    auto& second = static_cast<TunedFeature&>(*features[1]);
    EXPECT_EQ(first.name(), "first");
    EXPECT_EQ(second.name(), "TunedFeature") << "named after its type by default";
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
    EXPECT_EQ(first.creates, 1);
    EXPECT_EQ(second.creates, 1) << "loading builds inactive features too";
    EXPECT_EQ(first.event, 500);
    EXPECT_FLOAT_EQ(first.strength, 2.5f);
    EXPECT_TRUE(first.soft);
    EXPECT_EQ(first.label, "glow");
    ASSERT_NE(first.material, nullptr);
    EXPECT_EQ(first.material->shader(), Shader::find("Unlit/Texture"));
    EXPECT_EQ(second.material, nullptr);

    // Editing at run time: enabling and changed settings build again.
    second.SetActive(true);
    // One Create() came from loading and one from the switch to active, so the count goes from 1
    // to 2.
    EXPECT_EQ(second.creates, 2);
    first.settingsChanged();
    EXPECT_EQ(first.creates, 2);
    // With "active" left out, a feature starts active.
    EXPECT_EQ(parseRenderPipeline(R"({"renderers": [{"features": [{"type": "TunedFeature"}]}]})", "x", false)
                  ->rendererDataList()[0]
                  ->rendererFeatures[0]
                  ->isActive(),
              true);
}

TEST_F(PipelineFormatTest, BadSettingsAreRefusedNamingWhereAndWhat) {
    // The message is a fragment to be found anywhere in the error text, so a case may give just
    // the part that matters to it. The numeric cases sit outside what is accepted: 3 is above the
    // scale's limit of 1, 1.5 is not whole, and 9999999999 exceeds the 2147483647 that a 32-bit
    // int can hold.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"[1", "pipeline settings 'bad': not JSON"},
        {R"({"renderers": []}, "x": 1})", "not JSON"},
        {R"({"renderer": []})", "unknown key \"renderer\""},
        {R"({"renderScale": 3, "renderers": []})", "\"renderScale\": expected a number from 0.1 to 1, got 3"},
        {R"({"renderers": [{}], "defaultRenderer": 1})",
         "\"defaultRenderer\": expected the index of one of the renderers"},
        {R"({"renderers": [{"name": "R", "features": [{"name": "no type"}]}]})",
         "renderer 0 \"R\": feature 0: \"type\" must name a feature type"},
        {R"({"renderers": [{"features": [{"type": "Nope"}]}]})", "unknown feature type \"Nope\""},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "active": 1}]}]})",
         "feature 0: \"active\": expected true or false"},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "settings": {"event": 1.5}}]}]})",
         "feature 0 (TunedFeature): setting \"event\": expected a whole number"},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "settings": {"event": 9999999999}}]}]})",
         "setting \"event\": number out of range for an int, got 9999999999"},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "settings": {"strength": "x"}}]}]})",
         "setting \"strength\": expected a number"},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "settings": {"material": 3}}]}]})",
         "setting \"material\": expected a shader's name or null"},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "settings": {"colour": 3}}]}]})",
         "unknown setting \"colour\""},
        {R"({"renderers": [{"features": [{"type": "TunedFeature", "settings": [1]}]}]})",
         "the settings are not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            parseRenderPipeline(c.json, "bad");
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the remaining cases still run; an exception of another type would escape and end the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const RenderPipelineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: each error must open with the name passed to the parser.
            EXPECT_EQ(std::string(e.what()).rfind("pipeline settings 'bad': ", 0), 0u) << e.what();
        }
    }
    // Nesting deep enough to exhaust a recursive reader's stack is refused like any bad text.
    for (const std::string& deep :
         {std::string(100000, '['), "{\"renderers\": [" + std::string(100000, '{')}) {
        // The first text nests arrays from the very top, the second nests objects inside
        // "renderers", so depth must be handled below a known key as well.
        EXPECT_THROW(parseRenderPipeline(deep, "bad"), RenderPipelineError);
    }
}

}  // namespace
}  // namespace engine::test
