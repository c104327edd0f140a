/*
 * Builds UI objects from JSON templates and checks the resulting components, the drawn pixels and
 * the error messages. registerUiComponents fills a registry with the component factories and takes
 * the functions that turn sprite and font names into objects; instantiate then uses that registry
 * to put the parsed template into the engine's world. A field that cannot be used ends the build
 * with a TemplateError, and the world must then hold no root object.
 */
#include <map>

#include "UiFixture.h"
#include "engine/assets/Instantiate.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponentFactories.h"

namespace engine::ui::test {

class UiFactoriesTest : public UiTest {
protected:
    UiFactoriesTest() {
        // The lookup reads the map when a template is built, so a test can add sprites after the
        // registration as long as it does so before build(). A null result means the name is
        // unknown, which the Image factory reports as an error.
        registerUiComponents(registry, [this](const std::string& name) -> SpritePtr {
            auto it = sprites.find(name);
            return it == sprites.end() ? nullptr : it->second;
        });
    }

    // Parses and instantiates in one go, so a TemplateError from either step reaches the caller.
    GameObject* build(const std::string& json) {
        return instantiate(ObjectTemplate::parse(json, "View"), registry, engine.world());
    }

    ComponentFactoryRegistry registry;
    std::map<std::string, SpritePtr> sprites;
};

TEST_F(UiFactoriesTest, BuildsAScaledViewFromATemplate) {
    sprites["logo"] =
        std::make_shared<Sprite>(std::make_shared<Texture>(1, 1, std::vector<Color32>{green32}));
    // With matchWidthOrHeight at 1 the scale comes from the height alone. The 200 x 100 screen
    // gives 100 / 1008, about 0.099; the width would have given 200 / 1792, about 0.112.
    GameObject* root = build(R"({
        "name": "LoadingGo",
        "children": [{
            "name": "LoadingCanvas", "rect": {},
            "components": [
                {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize",
                 "referenceResolution": [1792, 1008], "matchWidthOrHeight": 1},
                {"type": "Canvas", "sortingOrder": 5}
            ],
            "children": [{
                "name": "loadingView", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                "children": [
                    {"name": "bgImg", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                     "components": [{"type": "Image", "color": [1, 0, 0], "sprite": ""}]},
                    {"name": "logo", "rect": {"sizeDelta": [100, 100]},
                     "components": [{"type": "Image", "sprite": "logo", "color": [1, 1, 1, 0.5],
                                     "preserveAspect": true, "raycastTarget": false}]}
                ]
            }]
        }]
    })");
    // find takes a path below the object it is called on, so the root's own name is left out.
    Transform* canvasT = root->transform()->find("LoadingCanvas");
    ASSERT_NE(canvasT, nullptr);
    auto* canvas = canvasT->gameObject()->getComponent<Canvas>();
    auto* scaler = canvasT->gameObject()->getComponent<CanvasScaler>();
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(canvas->sortingOrder(), 5);
    EXPECT_EQ(scaler->referenceResolution(), (Vec2{1792, 1008}));
    // Listed before its canvas, the scaler still applies once the view wakes up: 100 / 1008.
    EXPECT_NEAR(canvas->scaleFactor(), 100.0f / 1008.0f, 1e-6f);

    auto* bg =
        root->transform()->find("LoadingCanvas/loadingView/bgImg")->gameObject()->getComponent<Image>();
    auto* logo =
        root->transform()->find("LoadingCanvas/loadingView/logo")->gameObject()->getComponent<Image>();
    // The template gives three numbers; the alpha left out becomes 1.
    EXPECT_EQ(bg->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(bg->sprite(), nullptr);
    // The template does not mention raycastTarget for this image, so this is the default.
    EXPECT_TRUE(bg->raycastTarget());
    EXPECT_EQ(logo->sprite(), sprites["logo"]);
    EXPECT_TRUE(logo->preserveAspect());
    EXPECT_FALSE(logo->raycastTarget());

    // The logo's 100 units shrink to about 10 pixels around the centre. Pixel (0, 0) therefore
    // shows only the background, while (100, 50) shows the green logo at half alpha over red.
    engine.step();
    EXPECT_EQ(pixel(0, 0), red32);
    EXPECT_TRUE(
        blendedNear(pixel(100, 50), Color32{128, 128, 0, 255}));  // the logo, half over the background
}

// component is the JSON of one component; expectedInMessage need only be a part of the error's
// text.
struct BadField {
    const char* component;
    const char* expectedInMessage;
};

TEST_F(UiFactoriesTest, RefusesFieldsItCannotUse) {
    // The rows cover misspelt field names, wrong types, wrong lengths, numbers out of range,
    // unknown enum names and names that cannot be looked up. The font row fails whatever its name,
    // because the fixture registers no font lookup.
    const BadField cases[] = {
        {R"({"type": "Image", "colour": [1, 0, 0]})", "unknown field \"colour\""},
        {R"({"type": "Image", "color": [1, 0]})", "field \"color\": expected [r, g, b] or [r, g, b, a]"},
        {R"({"type": "Image", "color": [1, 0, "x"]})", "\"color\""},
        {R"({"type": "Image", "sprite": "missing"})", "\"missing\", which was not found"},
        {R"({"type": "Image", "preserveAspect": 1})", "field \"preserveAspect\": expected true or false"},
        {R"({"type": "Canvas", "sortingOrder": 1.5})", "field \"sortingOrder\": expected a whole number"},
        {R"({"type": "CanvasScaler", "matchWidthOrHeight": 2})", "expected a number from 0 to 1, got 2"},
        {R"({"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreen"})",
         "expected one of ConstantPixelSize"},
        {R"({"type": "CanvasScaler", "referenceResolution": [0, 1008]})", "positive width and height"},
        {R"({"type": "CanvasScaler", "scaleFactor": -2})", "greater than 0"},
        {R"({"type": "Text", "alignment": "Middle"})", "expected one of UpperLeft"},
        {R"({"type": "Text", "font": "Serif"})", "no fonts can be looked up"},
        {R"({"type": "Text", "fontSize": -1})", "field \"fontSize\": must not be negative"},
        {R"({"type": "Text", "verticalOverflow": "Wrap"})",
         "expected one of Truncate, Overflow, got \"Wrap\""},
    };
    for (const BadField& c : cases) {
        SCOPED_TRACE(c.component);
        // The bad component sits on the child, so the message must give the path Root/Child and
        // not just the template's root.
        std::string json =
            std::string(R"({"name": "Root", "rect": {}, "children": [{"name": "Child", "rect": {},
            "components": [)") +
            c.component + "]}]}";
        try {
            build(json);
            // Reached only when build() did not throw. It records a failure without leaving the
            // test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectedInMessage), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Root/Child"), std::string::npos) << e.what();
        }
        // The error comes from the child, so a root left behind by a build that stopped halfway
        // would show up here.
        EXPECT_TRUE(engine.world().rootObjects().empty());
    }
}

TEST_F(UiFactoriesTest, BuildsATextWithItsFields) {
    GameObject* root = build(R"({
        "name": "Root", "rect": {}, "components": [{"type": "Canvas"}],
        "children": [{"name": "Label", "rect": {"sizeDelta": [200, 100]},
            "components": [{"type": "Text", "text": "<b>Hi</b> there", "fontSize": 30, "fontStyle": "Italic",
                            "lineSpacing": 1.5, "alignment": "MiddleCenter", "supportRichText": false,
                            "horizontalOverflow": "Overflow", "verticalOverflow": "Overflow",
                            "resizeTextForBestFit": true, "resizeTextMinSize": 12, "resizeTextMaxSize": 50,
                            "color": [0, 1, 0], "raycastTarget": false}]}]
    })");
    auto* text = root->transform()->find("Label")->gameObject()->getComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "<b>Hi</b> there");
    EXPECT_EQ(text->fontSize(), 30);
    EXPECT_EQ(text->fontStyle(), FontStyle::Italic);
    // 1.5 has an exact binary value, so comparing with EXPECT_EQ is sound.
    EXPECT_EQ(text->lineSpacing(), 1.5f);
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_FALSE(text->supportRichText());
    EXPECT_EQ(text->horizontalOverflow(), HorizontalWrapMode::Overflow);
    EXPECT_EQ(text->verticalOverflow(), VerticalWrapMode::Overflow);
    EXPECT_TRUE(text->resizeTextForBestFit());
    EXPECT_EQ(text->resizeTextMinSize(), 12);
    EXPECT_EQ(text->resizeTextMaxSize(), 50);
    EXPECT_EQ(text->color(), (Color{0, 1, 0, 1}));
    EXPECT_FALSE(text->raycastTarget());
    // The template names no font, so the text falls back to the default one.
    EXPECT_EQ(text->font(), TextGenerator::defaultFont());
    // The step fills the mesh counted below. With the tags kept as plain text, 3 + 2 + 4 + 1 + 5
    // characters make 15 quads, or 14 when the space gets none.
    engine.step();
    // Rich text off: the tags are drawn (and in the full layout the space has its quad).
    EXPECT_EQ(text->mesh().currentQuadCount(),
              TextGenerator::defaultVertexLayout() == VertexLayout::Full ? 15 : 14);

    // A registry of its own is needed because the fixture's has no font lookup and its components
    // cannot be registered again. The empty first argument leaves out the sprite lookup, which
    // this template does not use.
    ComponentFactoryRegistry withFonts;
    FontPtr serif = Font::loadDefault(16);
    registerUiComponents(withFonts, {},
                         [&](const std::string& name) { return name == "Serif" ? serif : nullptr; });
    GameObject* label = instantiate(
        ObjectTemplate::parse(R"({"rect": {}, "components": [{"type": "Text", "font": "Serif"}]})", "V"),
        withFonts, engine.world());
    EXPECT_EQ(label->getComponent<Text>()->font(), serif);
}

TEST_F(UiFactoriesTest, NeedsUiNodesAndASpriteLookup) {
    // Neither node has a "rect", so they are plain objects, and the Canvas and Image factories
    // refuse them.
    EXPECT_THROW(build(R"({"name": "Plain", "components": [{"type": "Canvas"}]})"), TemplateError);
    EXPECT_THROW(build(R"({"name": "Plain", "components": [{"type": "Image"}]})"), TemplateError);

    ComponentFactoryRegistry bare;
    registerUiComponents(bare);
    // Parsing stays outside the try block: the template itself is valid, and the missing lookup is
    // reported only when the Image is built.
    auto named =
        ObjectTemplate::parse(R"({"rect": {}, "components": [{"type": "Image", "sprite": "bg"}]})", "V");
    try {
        instantiate(named, bare, engine.world());
        ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("no sprites can be looked up"), std::string::npos) << e.what();
    }
    // A second registration in the same registry is refused with std::invalid_argument, not
    // TemplateError, since no template is involved.
    EXPECT_THROW(registerUiComponents(bare), std::invalid_argument);  // registered twice
}

}  // namespace engine::ui::test
