/*
 * Holds several name registries to the same rules and then tests the Registry template directly.
 * Each RegistryCase wraps one registry's calls in lambdas, so a single loop can add a name, add it
 * again, add an empty one and check that the first entry survived. expectRefused() judges the
 * refusals by the std::invalid_argument text. Two of the registries belong to the process, so
 * their entries outlast the test and the first add must cope with finding them there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/core/Registry.h"
#include "engine/pipeline/RendererFeatureRegistry.h"
#include "engine/pipeline/ScriptableRendererFeature.h"
#include "engine/pipeline/VolumeComponent.h"

namespace engine {
namespace {

class IdleFeature : public ScriptableRendererFeature {
public:
    void Create() override {}
    void AddRenderPasses(ScriptableRenderer&, RenderingData&) override {}
};

class Mist : public VolumeComponentOf<Mist> {
public:
    static constexpr const char* kTypeName = "RegistryTestMist";
};
// Another type under Mist's name.
class OtherMist : public VolumeComponentOf<OtherMist> {
public:
    static constexpr const char* kTypeName = "RegistryTestMist";
};
// Volume types are registered by type and bring their name in kTypeName, so trying an empty name
// takes a class of its own.
class Nameless : public VolumeComponentOf<Nameless> {
public:
    static constexpr const char* kTypeName = "";
};

class Marker : public Component {
public:
    const char* typeName() const override { return "Marker"; }
};

// What must hold for each registry: the first registration of a name is taken, a second one
// is refused with one line naming the registry and the name, and an empty name is refused.
struct RegistryCase {
    // Must match the name the registry uses for itself, because expectRefused() looks for it in
    // the error text.
    const char* registry;
    std::function<void()> addFirst;
    std::function<void()> addAgain;
    std::function<void()> addEmpty;
    std::function<bool()> holdsFirst;
};

// The add must throw std::invalid_argument; another exception type escapes and fails the calling
// test. For an empty name just the registry's name is looked for, as there is no quoted name to
// find.
void expectRefused(const std::function<void()>& add, const std::string& registry, const std::string& name) {
    try {
        add();
        ADD_FAILURE() << registry << " took '" << name << "' again";
    } catch (const std::invalid_argument& e) {
        const std::string line = e.what();
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find(registry), std::string::npos) << line;
        if (!name.empty()) {
            EXPECT_NE(line.find("'" + name + "'"), std::string::npos) << line;
        }
    }
}

TEST(Registry, EveryRegistryRefusesADuplicateAndAnEmptyName) {
    // Local, so it starts afresh on each run and its first add needs no check, unlike the renderer
    // features below.
    ComponentFactoryRegistry components;
    const RegistryCase cases[] = {
        {"component factories", [&] { components.add<Marker>("Marker"); },
         [&] { components.add<Marker>("Marker"); }, [&] { components.add<Marker>(""); },
         [&] { return components.contains("Marker"); }},
        // The process's list: a repeated run finds the feature there already.
        {"renderer features",
         [] {
             // A null from make() means the name is not registered yet. Without this check a
             // repeated run in one process would throw on the first add.
             if (!RendererFeatureRegistry::make("RegistryTestFeature"))
                 RendererFeatureRegistry::add<IdleFeature>("RegistryTestFeature");
         },
         [] { RendererFeatureRegistry::add<IdleFeature>("RegistryTestFeature"); },
         [] { RendererFeatureRegistry::add<IdleFeature>(""); },
         [] { return RendererFeatureRegistry::make("RegistryTestFeature") != nullptr; }},
        {"volume component types", [] { VolumeComponentRegistry::typeOf<Mist>(); },
         [] { VolumeComponentRegistry::typeOf<OtherMist>(); },
         [] { VolumeComponentRegistry::typeOf<Nameless>(); },
         [] {
             // Compares addresses: the name must still lead to Mist's entry after OtherMist was
             // refused under the same name.
             return VolumeComponentRegistry::find("RegistryTestMist") ==
                    &VolumeComponentRegistry::typeOf<Mist>();
         }},
    };
    // Matched to cases by index, so a new case needs its name at the same position here.
    const std::string names[] = {"Marker", "RegistryTestFeature", "RegistryTestMist"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RegistryCase& c = cases[i];
        SCOPED_TRACE(c.registry);
        // Has to run before the others, since addAgain is a duplicate only once the name is taken.
        c.addFirst();
        expectRefused(c.addAgain, c.registry, names[i]);
        expectRefused(c.addEmpty, c.registry, "");
        // Checked last to show that the refused adds neither removed nor replaced the first entry.
        EXPECT_TRUE(c.holdsFirst());
    }
}

// Adding "two" before "one" makes the two orders differ: names() sorts them alphabetically, while
// inOrder() keeps 2 ahead of 1.
TEST(Registry, KeepsRegistrationOrderAndSortedNames) {
    Registry<int> numbers("numbers");
    numbers.add("two", 2);
    numbers.add("one", 1);
    EXPECT_EQ(numbers.names(), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(numbers.inOrder().size(), 2u);
    EXPECT_EQ(*numbers.inOrder()[0], 2);
    // The same pointer, not just an equal value: both lookups lead to one stored entry.
    EXPECT_EQ(numbers.find("one"), numbers.inOrder()[1]);
    EXPECT_EQ(numbers.find("three"), nullptr);
    try {
        numbers.add("one", 3);
        FAIL() << "a duplicate was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "numbers: 'one' is registered already");
    }
    // Still 1 and not 3, so the refused add left the stored value alone.
    EXPECT_EQ(*numbers.find("one"), 1);
    numbers.add("zero", 0);  // a number that tests false is a value, not an empty factory
}

TEST(Registry, RefusesAnEmptyFactory) {
    Registry<std::function<int()>> factories("makers");
    try {
        // The nullptr converts to an empty std::function, which would throw if called; it is
        // refused at registration instead.
        factories.add("none", nullptr);
        FAIL() << "an empty factory was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "makers: the factory for 'none' is empty");
    }
    // The name must not stay behind after the refusal.
    EXPECT_FALSE(factories.contains("none"));
}

}  // namespace
}  // namespace engine
