/*
 * Checks how JSON text becomes a volume profile: which values and override flags the components
 * end up with, which inputs are refused and with what message, and how a profile is loaded from a
 * package entry. Components are named by type in the JSON, so each test asks the registry for its
 * component types before it parses. Faults come out as VolumeProfileError, while a package entry
 * that does not exist gives a null profile.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/PackageWriter.h"
#include "engine/pipeline/VolumeProfileFormat.h"

namespace engine {
namespace {

// Has one parameter for each JSON form the tests feed in: number, ranged number, boolean, colour
// and whole number. `on` is the one whose override flag starts out true, which lets the tests tell
// a default flag from one set by the parser.
class Tone : public VolumeComponentOf<Tone> {
public:
    static constexpr const char* kTypeName = "Tone";
    FloatParameter gain{1};
    ClampedFloatParameter mix{0.5f, 0, 1};
    BoolParameter on{true, true};
    ColorParameter tint{Color(1, 1, 1, 1)};
    IntParameter taps{2};
    Tone() { setParameters({{"gain", &gain}, {"mix", &mix}, {"on", &on}, {"tint", &tint}, {"taps", &taps}}); }
};

// Its minimum of 0.5 lies below the default of 1, so a value raised to the minimum cannot be
// mistaken for the default.
class Grain : public VolumeComponentOf<Grain> {
public:
    static constexpr const char* kTypeName = "Grain";
    MinFloatParameter size{1, 0.5f};
    Grain() { setParameters({{"size", &size}}); }
};

// A parameter is given either as a bare value or as an object with "value" and "override". A bare
// value also turns the flag on, and so does an object that leaves "override" out.
TEST(VolumeProfileFormat, ReadsValuesFlagsAndDefaults) {
    VolumeComponentRegistry::typeOf<Tone>();
    VolumeComponentRegistry::typeOf<Grain>();
    auto profile = parseVolumeProfile(R"({ "components": [
        { "type": "Tone", "parameters": {
            "gain": 2.5, "mix": 3, "tint": [0, 0.5, 1], "taps": 7,
            "on": { "value": false, "override": false } } },
        { "type": "Grain", "active": false, "parameters": { "size": { "value": 0.1 } } } ] })",
                                      "warm");
    EXPECT_EQ(profile->name(), "warm");
    ASSERT_EQ(profile->components().size(), 2u);
    Tone& t = *profile->get<Tone>();
    EXPECT_EQ(t.gain.value(), 2.5f);
    EXPECT_TRUE(t.gain.overrideState);
    EXPECT_EQ(t.mix.value(), 1);  // held to its range
    // Three numbers are enough for a colour; alpha is then 1.
    EXPECT_EQ(t.tint.value(), Color(0, 0.5f, 1, 1));
    EXPECT_EQ(t.taps.value(), 7);
    EXPECT_FALSE(t.on.value());
    // Both the value and the flag started as true, so both must have come from the object form.
    EXPECT_FALSE(t.on.overrideState);
    EXPECT_TRUE(t.active);
    Grain& g = *profile->get<Grain>();
    EXPECT_FALSE(g.active);
    // 0.1 is raised to the minimum of 0.5, as with a value set in code.
    EXPECT_EQ(g.size.value(), 0.5f);
    EXPECT_TRUE(g.size.overrideState);

    // An object without "components" is a valid profile that holds nothing.
    auto empty = parseVolumeProfile("{}", "empty");
    EXPECT_TRUE(empty->components().empty());
    // Not named: defaults with their default flags.
    auto plain = parseVolumeProfile(R"({"components": [{"type": "Tone"}]})", "plain");
    EXPECT_EQ(plain->get<Tone>()->gain.value(), 1);
    EXPECT_FALSE(plain->get<Tone>()->gain.overrideState);
    EXPECT_TRUE(plain->get<Tone>()->on.overrideState);
}

TEST(VolumeProfileFormat, RefusesWhatIsNotAProfileWithTheFaultNamed) {
    VolumeComponentRegistry::typeOf<Tone>();
    // Each text has one fault, and `message` is the part of the error that must name it, with the
    // component's index or type and the parameter where there is one. The two range cases are
    // well-formed numbers that do not fit: 1e300 is beyond a float, and 3000000000 is above
    // 2147483647, the largest 32-bit int.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"", "volume profile 'p': malformed JSON"},
        {"[1]", "volume profile 'p': expected an object"},
        {R"({"component": []})", "unknown key \"component\""},
        {R"({"components": {}})", "\"components\": expected an array"},
        {R"({"components": [3]})", "component 0: expected an object"},
        {R"({"components": [{}]})", "component 0: \"type\" must be a component type name"},
        {R"({"components": [{"type": "Nope"}]})", "component 0: unknown component type \"Nope\""},
        {R"({"components": [{"type": "Tone"}, {"type": "Tone"}]})", "Tone: appears twice"},
        {R"({"components": [{"type": "Tone", "colour": 1}]})", "Tone: unknown key \"colour\""},
        {R"({"components": [{"type": "Tone", "active": 1}]})", "Tone: \"active\": expected true or false"},
        {R"({"components": [{"type": "Tone", "parameters": []}]})",
         "Tone: \"parameters\": expected an object"},
        {R"({"components": [{"type": "Tone", "parameters": {"bass": 1}}]})",
         "Tone: unknown parameter \"bass\""},
        {R"({"components": [{"type": "Tone", "parameters": {"gain": "loud"}}]})",
         "Tone.gain: expected a number"},
        {R"({"components": [{"type": "Tone", "parameters": {"gain": 1e300}}]})",
         "Tone.gain: number out of range"},
        {R"({"components": [{"type": "Tone", "parameters": {"on": 1}}]})", "Tone.on: expected true or false"},
        {R"({"components": [{"type": "Tone", "parameters": {"taps": 1.5}}]})",
         "Tone.taps: expected a whole number"},
        {R"({"components": [{"type": "Tone", "parameters": {"taps": 3000000000}}]})",
         "Tone.taps: number out of range"},
        {R"({"components": [{"type": "Tone", "parameters": {"tint": [1, 1]}}]})",
         "Tone.tint: expected [r, g, b]"},
        {R"({"components": [{"type": "Tone", "parameters": {"gain": {"v": 1}}}]})",
         "Tone.gain: unknown key \"v\""},
        {R"({"components": [{"type": "Tone", "parameters": {"gain": {"override": 0}}}]})",
         "Tone.gain: \"override\": expected true or false"},
    };
    for (const Case& c : cases) {
        try {
            parseVolumeProfile(c.json, "p");
            // Reached only if the parser returned normally. An exception of another type is not
            // caught here and fails the whole test.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const VolumeProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Nesting this deep could exhaust the call stack of a parser that recurses per bracket; the
    // input has to end in the ordinary error instead.
    std::string deep(100000, '[');
    EXPECT_THROW(parseVolumeProfile(deep, "deep"), VolumeProfileError);
}

TEST(VolumeProfileFormat, LoadsFromAPackageTextEntry) {
    VolumeComponentRegistry::typeOf<Tone>();
    PackageWriter writer;
    writer.add("night", EntryKind::Text,
               std::string_view(R"({"components": [{"type": "Tone", "parameters": {"gain": 4}}]})"));
    // Writing and loading the package do not look into the text, so this entry's fault shows up
    // when the profile is parsed.
    writer.add("broken", EntryKind::Text, std::string_view("{"));
    PackageLoad load = AssetPackage::loadFromMemory(writer.toBytes());
    ASSERT_TRUE(load) << load.error;
    auto profile = loadVolumeProfile(*load.package, "night");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->name(), "night");
    EXPECT_EQ(profile->get<Tone>()->gain.value(), 4);
    // A missing entry and a broken one are told apart: null for the first, an exception for the
    // second.
    EXPECT_EQ(loadVolumeProfile(*load.package, "day"), nullptr);
    EXPECT_THROW(loadVolumeProfile(*load.package, "broken"), VolumeProfileError);
}

}  // namespace
}  // namespace engine
