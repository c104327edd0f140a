/*
 * Builds UI components from the JSON fields of an object template, with one function per component
 * name. Each function reads its fields into local variables, ends the reading with done(), and
 * only then adds the component and applies the values that were given. Because of that order,
 * refused input leaves the object without a half-configured component. registerUiComponents ties
 * the functions to their names and hands the sprite and font lookups to the two that need them.
 */
#include "engine/ui/UiComponentFactories.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/assets/JsonReader.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GuiLabel.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

using nlohmann::json;

// Called before any field is read, so a node without a rect is reported first and gets no
// component. makeGuiLabel is the one factory here that does without it.
void requireRect(GameObject& object) {
    if (!object.rectTransform()) throw std::invalid_argument("needs a UI node, one with \"rect\"");
}

Component* makeCanvas(GameObject& object, const json& fields) {
    requireRect(object);
    JsonFields f = componentFields(fields);
    // An absent field leaves its optional empty and the matching setter is then not called, so the
    // component keeps its own default. The other factories follow the same pattern.
    std::optional<int> order = f.optional<int>("sortingOrder");
    std::optional<bool> enabled = f.optional<bool>("enabled");
    // Ends the reading, so a new field has to be read above this call and applied after
    // addComponent.
    f.done();
    auto* canvas = object.addComponent<Canvas>();
    if (order) canvas->setSortingOrder(*order);
    if (enabled) canvas->setEnabled(*enabled);
    return canvas;
}

Component* makeCanvasScaler(GameObject& object, const json& fields) {
    using ScaleMode = CanvasScaler::ScaleMode;
    using MatchMode = CanvasScaler::ScreenMatchMode;
    requireRect(object);
    JsonFields f = componentFields(fields);
    // choice maps the template's text to an enumerator, so a new mode needs an entry in this list
    // before templates can name it.
    auto mode = f.choice<ScaleMode>("uiScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                                    {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    auto factor = f.optional<float>("scaleFactor");
    // Written as "not greater" rather than "less or equal", so that NaN is refused along with 0
    // and negative values.
    if (factor && !(*factor > 0)) f.refuse("scaleFactor", "must be greater than 0");
    auto reference = f.optional<Vec2>("referenceResolution");
    // Both sides have to pass: [1920, 0] is refused for its height alone.
    if (reference && !(reference->x > 0 && reference->y > 0)) {
        f.refuse("referenceResolution", "must be a positive width and height");
    }
    auto matchMode =
        f.choice<MatchMode>("screenMatchMode", {{"MatchWidthOrHeight", MatchMode::MatchWidthOrHeight},
                                                {"Expand", MatchMode::Expand},
                                                {"Shrink", MatchMode::Shrink}});
    auto match = f.within<float>("matchWidthOrHeight", 0, 1);
    std::optional<bool> enabled = f.optional<bool>("enabled");
    f.done();

    auto* scaler = object.addComponent<CanvasScaler>();
    if (mode) scaler->setUiScaleMode(*mode);
    if (factor) scaler->setScaleFactor(*factor);
    if (reference) scaler->setReferenceResolution(*reference);
    if (matchMode) scaler->setScreenMatchMode(*matchMode);
    if (match) scaler->setMatchWidthOrHeight(*match);
    if (enabled) scaler->setEnabled(*enabled);
    return scaler;
}

Component* makeImage(GameObject& object, const json& fields, const SpriteResolver& sprites) {
    requireRect(object);
    JsonFields f = componentFields(fields);
    auto color = f.optional<Color>("color");
    SpritePtr sprite;
    // An empty name counts as no name: the lookup is skipped and sprite stays null.
    if (auto name = f.optional<std::string>("sprite"); name && !name->empty()) {
        // Checked before the call because an empty std::function throws std::bad_function_call,
        // whose message would not name the field.
        if (!sprites) f.refuse("sprite", "names \"" + *name + "\", but no sprites can be looked up here");
        sprite = sprites(*name);
        if (!sprite) f.refuse("sprite", "names \"" + *name + "\", which was not found");
    }
    auto preserveAspect = f.optional<bool>("preserveAspect");
    auto raycastTarget = f.optional<bool>("raycastTarget");
    std::optional<bool> enabled = f.optional<bool>("enabled");
    f.done();

    auto* image = object.addComponent<Image>();
    if (color) image->setColor(*color);
    // Called even when no sprite was named, so the image then gets an explicit null. The local
    // pointer is not used after the move.
    image->setSprite(std::move(sprite));
    if (preserveAspect) image->setPreserveAspect(*preserveAspect);
    if (raycastTarget) image->setRaycastTarget(*raycastTarget);
    if (enabled) image->setEnabled(*enabled);
    return image;
}

// Works on a node without a rect transform, since the label's place comes from its own "rect"
// field.
Component* makeGuiLabel(GameObject& object, const json& fields) {
    JsonFields f = componentFields(fields);
    auto text = f.optional<std::string>("text");
    // The two 4s ask for exactly four numbers, which the indexing into the result below relies on.
    auto rect = f.numbers("rect", 4, 4);
    auto fontSize = f.optional<int>("fontSize");
    auto color = f.optional<Color>("color");
    std::optional<bool> enabled = f.optional<bool>("enabled");
    f.done();

    auto* label = object.addComponent<GuiLabel>();
    // GuiLabel takes these values through public members, so they are plain assignments; only
    // enabled goes through a setter.
    if (text) label->text = *text;
    if (rect) label->rect = {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
    if (fontSize) label->style.fontSize = *fontSize;
    if (color) label->style.textColor = *color;
    if (enabled) label->setEnabled(*enabled);
    return label;
}

Component* makeText(GameObject& object, const json& fields, const FontResolver& fonts) {
    requireRect(object);
    JsonFields f = componentFields(fields);
    auto text = f.optional<std::string>("text");
    FontPtr font;
    // Same steps as for a sprite: an empty name skips the lookup, and a missing resolver or an
    // unknown name is refused.
    if (auto name = f.optional<std::string>("font"); name && !name->empty()) {
        if (!fonts) f.refuse("font", "names \"" + *name + "\", but no fonts can be looked up here");
        font = fonts(*name);
        if (!font) f.refuse("font", "names \"" + *name + "\", which was not found");
    }
    auto fontSize = f.optional<int>("fontSize");
    // Zero passes this check and goes on to setFontSize; -1 is refused.
    if (fontSize && *fontSize < 0) f.refuse("fontSize", "must not be negative");
    auto fontStyle = f.choice<FontStyle>("fontStyle", {{"Normal", FontStyle::Normal},
                                                       {"Bold", FontStyle::Bold},
                                                       {"Italic", FontStyle::Italic},
                                                       {"BoldAndItalic", FontStyle::BoldAndItalic}});
    auto lineSpacing = f.optional<float>("lineSpacing");
    auto alignment = f.choice<TextAnchor>("alignment", {{"UpperLeft", TextAnchor::UpperLeft},
                                                        {"UpperCenter", TextAnchor::UpperCenter},
                                                        {"UpperRight", TextAnchor::UpperRight},
                                                        {"MiddleLeft", TextAnchor::MiddleLeft},
                                                        {"MiddleCenter", TextAnchor::MiddleCenter},
                                                        {"MiddleRight", TextAnchor::MiddleRight},
                                                        {"LowerLeft", TextAnchor::LowerLeft},
                                                        {"LowerCenter", TextAnchor::LowerCenter},
                                                        {"LowerRight", TextAnchor::LowerRight}});
    auto richText = f.optional<bool>("supportRichText");
    // The two directions take different words: lines wrap or overflow sideways, but are truncated
    // or overflow vertically, so "Wrap" is not a choice for verticalOverflow.
    auto horizontal = f.choice<HorizontalWrapMode>(
        "horizontalOverflow",
        {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    auto vertical = f.choice<VerticalWrapMode>(
        "verticalOverflow",
        {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    auto bestFit = f.optional<bool>("resizeTextForBestFit");
    auto minSize = f.optional<int>("resizeTextMinSize");
    auto maxSize = f.optional<int>("resizeTextMaxSize");
    auto color = f.optional<Color>("color");
    auto raycastTarget = f.optional<bool>("raycastTarget");
    std::optional<bool> enabled = f.optional<bool>("enabled");
    f.done();

    auto* t = object.addComponent<Text>();
    if (text) t->setText(*text);
    // Guarded, unlike setSprite for an image: without a font name the call is left out and the
    // text keeps the font it starts with.
    if (font) t->setFont(std::move(font));
    if (fontSize) t->setFontSize(*fontSize);
    if (fontStyle) t->setFontStyle(*fontStyle);
    if (lineSpacing) t->setLineSpacing(*lineSpacing);
    if (alignment) t->setAlignment(*alignment);
    if (richText) t->setSupportRichText(*richText);
    if (horizontal) t->setHorizontalOverflow(*horizontal);
    if (vertical) t->setVerticalOverflow(*vertical);
    if (bestFit) t->setResizeTextForBestFit(*bestFit);
    if (minSize) t->setResizeTextMinSize(*minSize);
    if (maxSize) t->setResizeTextMaxSize(*maxSize);
    if (color) t->setColor(*color);
    if (raycastTarget) t->setRaycastTarget(*raycastTarget);
    if (enabled) t->setEnabled(*enabled);
    return t;
}

}  // namespace

// The resolvers are taken by value and moved into the closures given to the registry, so the
// caller need not keep its own alive. Either may be empty: templates still work then as long as
// they name no sprite or font.
void registerUiComponents(ComponentFactoryRegistry& registry, SpriteResolver sprites, FontResolver fonts) {
    // makeText needs a third argument that the registry does not pass, so the closure carries the
    // font lookup along.
    registry.add("Text", [fonts = std::move(fonts)](GameObject& object, const json& fields) {
        return makeText(object, fields, fonts);
    });
    registry.add("Canvas", makeCanvas);
    registry.add("CanvasScaler", makeCanvasScaler);
    registry.add("GuiLabel", makeGuiLabel);
    registry.add("Image", [sprites = std::move(sprites)](GameObject& object, const json& fields) {
        return makeImage(object, fields, sprites);
    });
}

}  // namespace engine::ui
