/*
 * Checks how ObjectTemplate turns JSON into a tree of TemplateNode objects and how it refuses bad
 * input. One hierarchy is parsed and inspected through root() and find(), and a table of malformed
 * documents must each raise a TemplateError that names the template and the fault. Separate tests
 * cover two depth limits: 1000 levels for JSON values and 256 for nodes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/ObjectTemplate.h"

using namespace engine;
using testing::HasSubstr;

namespace {

// The root has no name of its own, and its "template" key is accepted there but refused on a
// child. bgImg is placed by a rect and logo by position, rotation and scale; a node may not mix
// the two forms.
const char* loadingView = R"({
  "template": true,
  "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
  "components": [ { "type": "CanvasScaler", "referenceResolution": [1792, 1008] } ],
  "children": [
    { "name": "LoadingCanvas", "tag": "UI", "layer": 5, "children": [
      { "name": "loadingView", "children": [
        { "name": "bgImg", "active": false,
          "rect": { "pivot": [0.5, 0.5], "anchoredPosition": [10, -20.5], "localScale": [2, 2, 1] },
          "components": [ { "type": "Image", "color": [1, 1, 1, 1], "raycastTarget": false } ] },
        { "name": "logo", "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [1, 1, 1] }
      ] }
    ] }
  ]
})";

}  // namespace

TEST(ObjectTemplate, ParsesAHierarchyWithRectsComponentsAndChildren) {
    auto t = ObjectTemplate::parse(loadingView, "LoadingGo");
    const TemplateNode& root = t.root();
    EXPECT_EQ(t.name(), "LoadingGo");
    EXPECT_EQ(root.name, "LoadingGo");  // the root takes the template's name
    EXPECT_TRUE(root.active);
    ASSERT_TRUE(root.rect);
    EXPECT_EQ(root.rect->anchorMax, Vec2(1, 1));
    EXPECT_FALSE(root.rect->pivot);  // absent values stay absent
    ASSERT_EQ(root.components.size(), 1u);
    EXPECT_EQ(root.components[0].type, "CanvasScaler");
    // The type is taken out into its own member, so the fields hold what is left of the component
    // object.
    EXPECT_EQ(root.components[0].fields, nlohmann::json::parse(R"({"referenceResolution": [1792, 1008]})"));

    const TemplateNode* canvas = root.find("LoadingCanvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->tag, "UI");
    EXPECT_EQ(canvas->layer, 5);
    EXPECT_FALSE(canvas->rect);

    // Paths start below the node that is searched, so the root's own name is not part of them.
    const TemplateNode* bg = root.find("LoadingCanvas/loadingView/bgImg");
    ASSERT_NE(bg, nullptr);
    EXPECT_FALSE(bg->active);
    EXPECT_EQ(bg->rect->anchoredPosition, Vec2(10, -20.5f));
    EXPECT_EQ(bg->rect->localScale, Vec3(2, 2, 1));
    EXPECT_EQ(bg->components[0].fields["raycastTarget"], false);

    const TemplateNode* logo = root.find("LoadingCanvas/loadingView/logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->position, Vec3(1, 2, 3));
    EXPECT_EQ(logo->rotation, Vec3(0, 0, 90));
    EXPECT_EQ(root.find("LoadingCanvas/loadingView")->children[1].name, "logo");  // order kept

    EXPECT_EQ(root.find("LoadingCanvas/nothing"), nullptr);
    EXPECT_EQ(root.find(""), &root);
}

TEST(ObjectTemplate, TheRootMayTakeAPathLikeTemplateName) {
    // Only children are looked up by path; the root is the template itself.
    auto t = ObjectTemplate::parse(R"({"children": [{"name": "c"}]})", "ui/View");
    // The same name on a child would be refused, since '/' separates the steps of a path.
    EXPECT_EQ(t.root().name, "ui/View");
    EXPECT_NE(t.root().find("c"), nullptr);
}

// The message is a fragment that must occur in the error text, not the whole text.
struct BadTemplate {
    const char* json;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadTemplate. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadTemplate& c, std::ostream* out) {
    *out << c.json;
}

class MalformedTemplate : public testing::TestWithParam<BadTemplate> {};

// Only TemplateError is caught. An exception of the JSON library that got through parse would fail
// the test, which is how the cases with oversized numbers check that it is translated.
TEST_P(MalformedTemplate, IsRefusedWithTheNodeAndTheFault) {
    try {
        ObjectTemplate::parse(GetParam().json, "T");
        FAIL() << "accepted " << GetParam().json;
    } catch (const TemplateError& e) {
        EXPECT_THAT(e.what(), HasSubstr("template 'T': "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

// Messages give the path of the faulty node, such as T/a/b. A bad child name is reported on the
// parent, because the child has no usable path yet. The first document is 14 characters long, so
// its error is at column 15, just past the end. 1e300 fits a double but not a float, while 2e2222
// does not even fit a double and fails in the JSON parser. The 23-digit layer exceeds 64 bits, so
// the parser reads it as a floating-point number and it is no whole number.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTemplate,
    testing::Values(
        BadTemplate{R"({"name": "a", )", "malformed JSON: parse error at line 1, column 15"},
        BadTemplate{"", "malformed JSON"}, BadTemplate{R"([1, 2])", "a node must be a JSON object"},
        BadTemplate{R"({"children": [{"active": true}]})", "T: a child node needs a \"name\""},
        BadTemplate{R"({"children": [{"name": "c", "template": true}]})", "T/c: unknown key \"template\""},
        BadTemplate{R"({"children": [{"name": "a/b"}]})", "T: the child name \"a/b\" holds '/'"},
        BadTemplate{R"({"children": [{"name": "a", "children": [{"name": "/"}]}]})",
                    "T/a: the child name \"/\" holds '/'"},
        BadTemplate{R"({"childs": []})", "T: unknown key \"childs\""},
        BadTemplate{R"({"name": 3})", "\"name\": expected a string, got 3"},
        BadTemplate{R"({"active": "yes"})", "T: \"active\": expected true or false"},
        BadTemplate{R"({"layer": 40})", "T: \"layer\": expected a whole number from 0 to 31, got 40"},
        BadTemplate{R"({"children": [{"name": "c", "rect": {"anchorMin": [0]}}]})",
                    "T/c: \"rect\": \"anchorMin\": expected an array of 2 numbers"},
        BadTemplate{R"({"rect": {"pivot": ["x", 1]}})",
                    "\"rect\": \"pivot\"[0]: expected a number, got \"x\""},
        BadTemplate{R"({"rect": {"size": [1, 1]}})", "T: \"rect\": unknown key \"size\""},
        BadTemplate{R"({"rect": {}, "position": [0, 0, 0]})", "belong to plain transforms"},
        BadTemplate{R"({"scale": [1e300, 1, 1]})",
                    "\"scale\"[0]: number out of range for a float, got 1e+300"},
        BadTemplate{R"({"components": {"type": "Image"}})", "\"components\": expected an array"},
        BadTemplate{R"({"components": [{"color": [1, 1, 1, 1]}]})", "a component needs a \"type\" string"},
        BadTemplate{R"({"components": [{"type": ""}]})", "a component needs a \"type\" string"},
        BadTemplate{R"({"children": [{"name": "a", "children": [{"name": "b", "children": 1}]}]})",
                    "T/a/b: \"children\": expected an array"},
        // Numbers beyond a double are the library's own exception unless caught: the same error.
        BadTemplate{R"({"components": [{"type": "Image", "size": 2e2222}]})",
                    "malformed JSON: number overflow"},
        BadTemplate{R"({"position": [-1e400, 0, 0]})", "malformed JSON"},
        BadTemplate{R"({"layer": 99999999999999999999999})", "\"layer\": expected a whole number"}));

TEST(ObjectTemplate, RefusesDeepValuesInComponentFieldsBeforeParsingThem) {
    // 100,000 levels would overflow the stack when the fields are copied, compared or freed.
    constexpr int depth = 100000;
    // Arrays and objects are tried in turn, since either kind of bracket adds a level.
    for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\": ", "}"}}) {
        std::string json = R"({"components": [{"type": "Image", "fields": )";
        for (int i = 0; i < depth; ++i) json += open;
        json += "1";
        for (int i = 0; i < depth; ++i) json += close;
        // Closes the component, the list and the root. The document is well formed, so its depth
        // is the sole reason to refuse it.
        json += "}]}";
        EXPECT_THAT([&] { ObjectTemplate::parse(json, "deep"); },
                    testing::ThrowsMessage<TemplateError>(
                        HasSubstr("template 'deep': values nested deeper than 1000")));
    }
    // Brackets inside strings are text, not nesting.
    std::string text(5000, '[');
    // The 5000 brackets would exceed the limit of 1000 five times over if the depth check counted
    // them inside a string.
    auto t = ObjectTemplate::parse(R"({"components": [{"type": "Label", "text": ")" + text + R"("}]})", "T");
    EXPECT_EQ(t.root().components.at(0).fields.at("text"), text);

    // A value built in memory gets the same check.
    nlohmann::json fields = 1;
    // Moving the value puts it one level deeper without copying it. A copy would recurse through
    // all the levels built so far and could overflow the stack in the test itself.
    for (int i = 0; i < depth; ++i) fields = nlohmann::json::array({std::move(fields)});
    nlohmann::json node = {
        {"components", nlohmann::json::array({{{"type", "Image"}, {"fields", std::move(fields)}}})}};
    // fromJson receives a finished value, so a check made on JSON text alone would miss this one.
    EXPECT_THAT(
        [&] { ObjectTemplate::fromJson(node, "built"); },
        testing::ThrowsMessage<TemplateError>(HasSubstr("template 'built': values nested deeper than 1000")));
}

TEST(ObjectTemplate, RefusesNestingDeeperThanTheLimit) {
    std::string json;
    // Each round opens an object and an array, so 300 nodes and the leaf make 601 JSON levels.
    // That stays under the limit of 1000 for values, and the node limit of 256 is the one that
    // refuses the document.
    for (int i = 0; i < 300; ++i) json += R"({"name": "n", "children": [)";
    json += "{\"name\": \"leaf\"}";
    for (int i = 0; i < 300; ++i) json += "]}";
    EXPECT_THAT([&] { ObjectTemplate::parse(json, "deep"); },
                testing::ThrowsMessage<TemplateError>(HasSubstr("nested deeper than 256")));
}
