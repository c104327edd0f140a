/*
 * Tests how JSON templates become live object hierarchies. The fixture registers two component
 * types, and its Probe components write to a shared log when they wake, so a test can check both
 * the order of the awake calls and how much of the hierarchy existed by then. The tests cover a
 * full build, inactive roots, failures in nested nodes, the registry's own checks and a template
 * read back from a package.
 */
#include "engine/assets/Instantiate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/PackageWriter.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/RectTransform.h"

using namespace engine;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Records its awake call and what of the hierarchy it could see at that moment.
class Probe : public Behaviour {
public:
    Probe(std::vector<std::string>* log, std::string label) : log_(log), label_(std::move(label)) {}
    const std::string& label() const { return label_; }

protected:
    void awake() override {
        // The search starts at the root, so a probe on any node can tell whether the far end of
        // the tree, a/b, is already there.
        Transform* root = transform()->root();
        log_->push_back(gameObject()->name() + ":awake:" + label_ + (root->find("a/b") ? ":sees a/b" : ""));
    }

private:
    std::vector<std::string>* log_;
    std::string label_;
};

class Marker : public Component {};

class InstantiateTest : public testing::Test {
protected:
    InstantiateTest() : engine(options()) {
        // The factory captures the fixture to hand each probe the address of calls, so the log has
        // to exist for as long as the probes do.
        registry.add("Probe", [this](GameObject& object, const nlohmann::json& fields) -> Component* {
            // A plain exception without any location; the failure test expects instantiate to turn
            // it into a TemplateError that names the node and the component.
            if (fields.contains("label") && !fields["label"].is_string()) {
                throw std::invalid_argument("\"label\" must be a string");
            }
            return object.addComponent<Probe>(&calls, fields.value("label", std::string("none")));
        });
        registry.add<Marker>("Marker");
    }
    // Static because the constructor's initializer list calls it while the fixture's own members
    // are still being built.
    static EngineOptions options() { return EngineOptions::manual(1); }

    std::vector<std::string> calls;  // before the engine: probes may write while it shuts down
    Engine engine;
    ComponentFactoryRegistry registry;
};

// The nodes differ on purpose: "a" has a rect, "b" has none, "hidden" is inactive, and "plain"
// sets position, scale and rotation without a rect.
const char* viewJson = R"({
  "name": "view", "tag": "UI", "layer": 5,
  "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [200, 100], "pivot": [0, 0] },
  "components": [ { "type": "Probe", "label": "root" }, { "type": "Marker" } ],
  "children": [
    { "name": "a", "rect": { "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                             "sizeDelta": [20, 10], "anchoredPosition": [-5, -5], "localScale": [2, 2, 1] },
      "children": [ { "name": "b", "components": [ { "type": "Probe", "label": "b" } ] } ] },
    { "name": "hidden", "active": false, "components": [ { "type": "Probe", "label": "hidden" } ] },
    { "name": "plain", "position": [1, 2, 3], "scale": [4, 5, 6], "rotation": [0, 0, 90] }
  ]
})";

}  // namespace

TEST_F(InstantiateTest, BuildsTheHierarchyAndWakesItWhenComplete) {
    auto t = ObjectTemplate::parse(viewJson, "View");
    GameObject* root = instantiate(t, registry, engine.world());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "view");
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(root->tag(), "UI");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->transform()->parent(), nullptr);
    ASSERT_NE(root->getComponent<Marker>(), nullptr);
    EXPECT_EQ(root->getComponent<Probe>()->label(), "root");

    // every awake saw the complete hierarchy; the inactive child did not wake
    EXPECT_THAT(calls, ElementsAre("view:awake:root:sees a/b", "b:awake:b:sees a/b"));

    auto* a = dynamic_cast<RectTransform*>(root->transform()->find("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sizeDelta(), Vec2(20, 10));
    EXPECT_EQ(a->anchoredPosition(), Vec2(-5, -5));
    EXPECT_EQ(a->localScale(), Vec3(2, 2, 1));
    // The anchor [1, 1] is the parent's corner (200, 100), measured from its pivot [0, 0]; the
    // anchored position (-5, -5) moves that to (195, 95).
    EXPECT_EQ(a->localPosition(), Vec3(195, 95, 0));  // laid out in the parent's 200 x 100 rectangle
    EXPECT_EQ(dynamic_cast<RectTransform*>(root->transform()->find("a/b")), nullptr);  // no "rect": plain

    GameObject* hidden = root->transform()->find("hidden")->gameObject();
    EXPECT_FALSE(hidden->activeSelf());
    // Activation makes up for the awake call that was held back during instantiate.
    hidden->setActive(true);
    EXPECT_EQ(calls.back(), "hidden:awake:hidden:sees a/b");

    Transform* plain = root->transform()->find("plain");
    EXPECT_EQ(plain->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(plain->localScale(), Vec3(4, 5, 6));
    // The rotation is in degrees: 90 about z turns the x axis onto the y axis, so y comes out near
    // 1.
    Vec3 x = plain->localRotation().rotate(Vec3(1, 0, 0));
    EXPECT_NEAR(x.y, 1, 1e-5);
}

TEST_F(InstantiateTest, AnInactiveRootWakesNothingAndParentsAreKept) {
    GameObject* parent = GameObject::create("parent");
    // The JSON gives no name and no label, so the object takes the template's name "Off" and the
    // probe logs "none".
    auto t = ObjectTemplate::parse(R"({"active": false, "components": [{"type": "Probe"}]})", "Off");
    GameObject* root = instantiate(t, registry, parent->transform());
    EXPECT_EQ(root->name(), "Off");
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(root->transform()->parent(), parent->transform());
    EXPECT_TRUE(calls.empty());
    root->setActive(true);
    EXPECT_THAT(calls, ElementsAre("Off:awake:none"));

    GameObject* second = instantiate(t, registry);  // root object of the current engine's world
    EXPECT_EQ(second->transform()->parent(), nullptr);
    EXPECT_NE(second, root);
}

TEST_F(InstantiateTest, FailuresNameTheNodeAndLeaveNothingBehind) {
    // Taken before the failing calls, so that a half-built tree left in the world would show up as
    // a higher count.
    size_t before = engine.world().objectCount();
    struct Case {
        const char* json;
        const char* message;
    };
    for (
        const Case& c : {
            // The unnamed root appears in the path as the template's name T, followed by the names
            // of the children down to the faulty node.
            Case{R"({"children": [{"name": "x", "components": [{"type": "Nope"}]}]})",
                 "template 'T': T/x: no component factory for type 'Nope'"},
            Case{
                R"({"children": [{"name": "x", "children": [{"name": "y", "components": [{"type": "Probe", "label": 1}]}]}]})",
                "template 'T': T/x/y: component 'Probe': \"label\" must be a string"},
        }) {
        auto t = ObjectTemplate::parse(c.json, "T");
        // Parsing has already succeeded outside the lambda, so the error must come from
        // instantiate.
        EXPECT_THAT([&] { instantiate(t, registry, engine.world()); },
                    testing::ThrowsMessage<TemplateError>(HasSubstr(c.message)));
        EXPECT_EQ(engine.world().objectCount(), before);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(InstantiateTest, RegistryRefusesDuplicatesAndEmptyNames) {
    EXPECT_THROW(registry.add<Marker>("Marker"), std::invalid_argument);
    EXPECT_THROW(registry.add<Marker>(""), std::invalid_argument);
    // A null factory is refused when it is added, not later when a template asks for the type.
    EXPECT_THROW(registry.add("Null", nullptr), std::invalid_argument);
    EXPECT_TRUE(registry.contains("Probe"));
    EXPECT_FALSE(registry.contains("Image"));
}

TEST_F(InstantiateTest, TemplatesFromAPackageInstantiate) {
    PackageWriter writer;
    // The same JSON as in the first test, sent through the package's bytes and back before it is
    // built.
    writer.add("LoadingGo", EntryKind::Template, std::string_view(viewJson));
    PackageLoad loaded = AssetPackage::loadFromMemory(writer.toBytes());
    ASSERT_TRUE(loaded) << loaded.error;
    auto t = loaded->loadTemplate("LoadingGo");
    ASSERT_NE(t, nullptr);
    GameObject* root = instantiate(*t, registry);
    EXPECT_NE(root->transform()->find("a/b"), nullptr);
}
