/*
 * Tests how the engine's JSON readers accept and refuse values, and the exact messages they give.
 * The first tests drive JsonFields directly, with a table of values for each type. The fixture
 * then feeds the same good and bad values through complete files, namely templates, pipeline
 * settings and volume profiles, to show that they share one behaviour and differ only in how they
 * name the place. The helpers turn a read into a string, either "accepted" or the error's message,
 * so that one comparison covers both results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/assets/Instantiate.h"
#include "engine/assets/JsonReader.h"
#include "engine/core/Engine.h"
#include "engine/pipeline/FeatureSettings.h"
#include "engine/pipeline/RenderPipelineFormat.h"
#include "engine/pipeline/RendererFeatureRegistry.h"
#include "engine/pipeline/ScriptableRendererFeature.h"
#include "engine/pipeline/VolumeProfileFormat.h"
#include "engine/ui/UiComponentFactories.h"

namespace engine {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::StartsWith;

// An error type of the test's own: outcome catches nothing else, so an exception of another type
// escapes and fails the test.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message a read throws, or "accepted".
std::string outcome(const json& object, const std::function<void(JsonFields&)>& read) {
    try {
        // The two texts become the start of each message: "file 'f': node: ".
        JsonFields f(JsonReader::raising<ReadError>("file 'f'"), object, "node");
        read(f);
        // done refuses keys that were not asked for, so it has to come after the reads.
        f.done();
        return "accepted";
    } catch (const ReadError& e) {
        return e.what();
    }
}

TEST(JsonReader, EachTypeTakesTheNumbersItCanHoldAndRefusesTheRestNamingTheField) {
    // The value read is dropped; the table checks only whether it was taken and, if not, the
    // message.
    const auto asFloat = [](JsonFields& f) { f.optional<float>("v"); };
    const auto asDouble = [](JsonFields& f) { f.optional<double>("v"); };
    const auto asInt = [](JsonFields& f) { f.optional<int>("v"); };
    const auto asUnsigned = [](JsonFields& f) { f.optional<unsigned>("v"); };
    const auto asBool = [](JsonFields& f) { f.optional<bool>("v"); };
    const auto asString = [](JsonFields& f) { f.optional<std::string>("v"); };
    const auto asVec3 = [](JsonFields& f) { f.optional<Vec3>("v"); };
    const auto asColor = [](JsonFields& f) { f.optional<Color>("v"); };
    // Limits are tested from both sides where it matters: 2147483647 fits an int and 2147483648
    // does not, and 4294967295 fits an unsigned where 4294967296 does not.
    const struct {
        const char* value;
        std::function<void(JsonFields&)> read;
        const char* outcome;
    } cases[] = {
        {"3.4e38", asFloat, "accepted"},
        {"1e-50", asFloat, "accepted"},  // rounds to zero: small is not out of range
        {"3.5e38", asFloat, "file 'f': node: \"v\": number out of range for a float, got 3.5e+38"},
        {"-1e300", asFloat, "file 'f': node: \"v\": number out of range for a float, got -1e+300"},
        {"\"1\"", asFloat, "file 'f': node: \"v\": expected a number, got \"1\""},
        {"1e300", asDouble, "accepted"},
        {"null", asDouble, "file 'f': node: \"v\": expected a number, got null"},
        {"2147483647", asInt, "accepted"},
        {"-2147483648", asInt, "accepted"},
        {"2147483648", asInt, "file 'f': node: \"v\": number out of range for an int, got 2147483648"},
        {"-2147483649", asInt, "file 'f': node: \"v\": number out of range for an int, got -2147483649"},
        // Beyond the signed 64-bit range: not to be read as -1.
        {"18446744073709551615", asInt,
         "file 'f': node: \"v\": number out of range for an int, got 18446744073709551615"},
        {"1.5", asInt, "file 'f': node: \"v\": expected a whole number, got 1.5"},
        {"1e300", asInt, "file 'f': node: \"v\": expected a whole number, got 1e+300"},
        {"4294967295", asUnsigned, "accepted"},
        {"4294967296", asUnsigned,
         "file 'f': node: \"v\": number out of range for an unsigned int, got 4294967296"},
        {"-1", asUnsigned, "file 'f': node: \"v\": number out of range for an unsigned int, got -1"},
        {"1", asBool, "file 'f': node: \"v\": expected true or false, got 1"},
        {"[\"a\"]", asString, "file 'f': node: \"v\": expected a string, got an array of 1 value"},
        {"[1, 2, \"x\"]", asVec3, "file 'f': node: \"v\"[2]: expected a number, got \"x\""},
        {"[1, 2]", asColor,
         "file 'f': node: \"v\": expected [r, g, b] or [r, g, b, a], got an array of 2 values"},
        {"[1, 1e39, 1]", asColor, "file 'f': node: \"v\"[1]: number out of range for a float, got 1e+39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is pasted in as JSON text, so "1.5" is parsed from {"v": 1.5} and goes through
        // the parser's own choice of number type.
        EXPECT_EQ(outcome(json::parse(std::string(R"({"v": )") + c.value + "}"), c.read), c.outcome);
    }
    // JSON text has no NaN or infinity, but values built in memory can.
    EXPECT_EQ(outcome(json{{"v", std::nan("")}}, asFloat),
              "file 'f': node: \"v\": expected a finite number, got nan");
    // The read of "v" succeeds here; the message comes from done, because nothing asked for "w".
    EXPECT_EQ(outcome(json{{"v", 1.0}, {"w", 2}}, asFloat), "file 'f': node: unknown key \"w\"");
}

TEST(JsonReader, AbsentFieldsKeepTheirDefaultsAndNullReadsAsNoFields) {
    json doc = json::parse(R"({"scale": 2.5, "tint": [1, 0, 0]})");
    JsonFields f(JsonReader::raising<ReadError>(""), doc, "");
    // Starts at a value that is not zero, so a read that cleared the variable for a missing key
    // would be noticed.
    float width = 7;
    f.read("width", width);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(f.get("scale", 1.0f), 2.5f);
    EXPECT_EQ(f.get("count", 3), 3);
    // Three channels are enough for a color; alpha is then 1.
    EXPECT_EQ(f.optional<Color>("tint"), (Color{1, 0, 0, 1}));
    EXPECT_FALSE(f.optional<std::string>("name"));
    // Passes because both keys present, "scale" and "tint", were read. Asking for the absent
    // "width", "count" and "name" is no error.
    f.done();

    // A default-constructed json value is null, which is the case meant here, not an empty object.
    const json absent;
    JsonFields none(JsonReader::raising<ReadError>(""), absent, "");
    EXPECT_EQ(none.get("scale", 1.0f), 1.0f);
    none.done();
}

// A feature with one float setting.
class RangeFeature : public ScriptableRendererFeature {
public:
    const char* typeName() const override { return "RangeFeature"; }
    void Create() override {}
    void AddRenderPasses(ScriptableRenderer&, RenderingData&) override {}
    void readSettings(const json& settings) override {
        FeatureSettings in(settings);
        in.read("strength", strength);
        // Without this call the "power" key in the test below would go unnoticed.
        in.done();
    }
    float strength = 0;
};

class Ranged : public VolumeComponentOf<Ranged> {
public:
    static constexpr const char* kTypeName = "Ranged";
    FloatParameter gain{1};
    // Ties the file's key "gain" to the member by address, which is how the profile reader can
    // find it by name.
    Ranged() { setParameters({{"gain", &gain}}); }
};

// Every file format the engine reads refuses the same values the same way, naming the field.
class JsonReadersTest : public testing::Test {
protected:
    // Registration must come before any parse, since the files name these types as plain strings.
    JsonReadersTest() {
        ui::registerUiComponents(components);
        RendererFeatureRegistry::add<RangeFeature>("RangeFeature");
        VolumeComponentRegistry::typeOf<Ranged>();
    }

    // Parses and instantiates, since a fault may surface in either step. Only a TemplateError
    // becomes a message; any other exception fails the test.
    std::string build(const std::string& templateJson) {
        try {
            instantiate(ObjectTemplate::parse(templateJson, "T"), components, engine.world());
            return "accepted";
        } catch (const TemplateError& e) {
            return e.what();
        }
    }

    Engine engine{EngineOptions::manual(1)};
    ComponentFactoryRegistry components;
};

TEST_F(JsonReadersTest, OutOfRangeNumbersWrongKindsAndUnknownKeysAreRefusedNamingTheField) {
    // `@` stands for the value; `unknown` is the same file with a key no reader knows.
    const struct Reader {
        const char* name;
        // Each reader turns its format's own error type into a string, so the loop below can treat
        // all formats alike.
        std::function<std::string(const std::string&)> read;
        const char* file;
        const char* unknown;
        // The expected start of the message up to the fault, which is appended to it.
        const char* field;
    } readers[] = {
        {"template rect", [this](const std::string& t) { return build(t); },
         R"({"rect": {"sizeDelta": [@, 0]}})", R"({"rect": {"sizeDelta": [0, 0], "size": 1}})",
         "template 'T': T: \"rect\": \"sizeDelta\"[0]: "},
        {"CanvasScaler.scaleFactor", [this](const std::string& t) { return build(t); },
         R"({"rect": {}, "components": [{"type": "CanvasScaler", "scaleFactor": @}]})",
         R"({"rect": {}, "components": [{"type": "CanvasScaler", "scaleFactor": 2, "scale": 1}]})",
         "template 'T': T: component 'CanvasScaler': field \"scaleFactor\": "},
        {"Image.color channel", [this](const std::string& t) { return build(t); },
         R"({"rect": {}, "components": [{"type": "Image", "color": [1, @, 1]}]})",
         R"({"rect": {}, "components": [{"type": "Image", "color": [1, 1, 1], "colour": 1}]})",
         "template 'T': T: component 'Image': field \"color\"[1]: "},
        {"pipeline feature setting",
         [](const std::string& t) {
             try {
                 parseRenderPipeline(t, "P", false);
                 return std::string("accepted");
             } catch (const RenderPipelineError& e) {
                 return std::string(e.what());
             }
         },
         R"({"renderers": [{"features": [{"type": "RangeFeature", "settings": {"strength": @}}]}]})",
         R"({"renderers": [{"features": [{"type": "RangeFeature", "settings": {"strength": 1, "power": 1}}]}]})",
         "pipeline settings 'P': renderer 0: feature 0 (RangeFeature): setting \"strength\": "},
        {"volume profile parameter",
         [](const std::string& t) {
             try {
                 parseVolumeProfile(t, "V");
                 return std::string("accepted");
             } catch (const VolumeProfileError& e) {
                 return std::string(e.what());
             }
         },
         R"({"components": [{"type": "Ranged", "parameters": {"gain": @}}]})",
         R"({"components": [{"type": "Ranged", "parameters": {"gain": 1, "bass": 1}}]})",
         "volume profile 'V': Ranged.gain: "},
    };
    const struct {
        const char* value;
        // Null means that the value is accepted.
        const char* fault;
    } values[] = {
        {"0.5", nullptr},
        {"1e300", "number out of range for a float, got 1e+300"},
        {"-1e300", "number out of range for a float, got -1e+300"},
        {"\"NaN\"", "expected a number, got \"NaN\""},
        {"\"inf\"", "expected a number, got \"inf\""},
        {"true", "expected a number, got true"},
        {"[0.5]", "expected a number, got an array of 1 value"},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        for (const auto& v : values) {
            SCOPED_TRACE(v.value);
            std::string file = r.file;
            // With 1e300 the first file becomes {"rect": {"sizeDelta": [1e300, 0]}}, and the
            // expected message is the field text followed by "number out of range for a float, got
            // 1e+300".
            file.replace(file.find('@'), 1, v.value);
            EXPECT_EQ(r.read(file), v.fault ? std::string(r.field) + v.fault : "accepted");
        }
        // JSON has no NaN: the text is malformed, and refused as such by the same error type.
        std::string nan = r.file;
        nan.replace(nan.find('@'), 1, "NaN");
        // Only the refusal is checked, not the wording, because the text fails before any field is
        // reached.
        EXPECT_NE(r.read(nan), "accepted");
        // The formats call the entry a key, field, setting or parameter, so only the shared word
        // is checked here.
        EXPECT_THAT(r.read(r.unknown), HasSubstr("unknown "));
        // Compares up to the first colon, for example "template 'T'" or "volume profile 'V'", so
        // the file is still named when the fault is an unknown key.
        EXPECT_THAT(r.read(r.unknown),
                    StartsWith(std::string(r.field).substr(0, std::string(r.field).find(':'))));
    }
    // The loop left the rest of the wording open; these lines pin down the place and the offending
    // key for each reader, by its index in the table.
    EXPECT_THAT(build(readers[0].unknown), HasSubstr("T: \"rect\": unknown key \"size\""));
    EXPECT_THAT(build(readers[1].unknown), HasSubstr("component 'CanvasScaler': unknown field \"scale\""));
    EXPECT_THAT(build(readers[2].unknown), HasSubstr("component 'Image': unknown field \"colour\""));
    EXPECT_THAT(readers[3].read(readers[3].unknown), HasSubstr("(RangeFeature): unknown setting \"power\""));
    EXPECT_THAT(readers[4].read(readers[4].unknown), HasSubstr("Ranged: unknown parameter \"bass\""));
}

}  // namespace
}  // namespace engine
