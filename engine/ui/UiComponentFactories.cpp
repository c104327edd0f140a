/*
 * Turns JSON field objects into UI components attached to a GameObject. Each maker wraps the JSON
 * in a Fields reader, reads and checks the fields it knows, calls finish() to refuse the rest, and
 * only then adds the component and applies the values. The order matters: bad input throws
 * std::invalid_argument before addComponent, so a refused description adds no component. An absent
 * field comes back as an empty optional and its setter is normally skipped, which leaves the
 * component's own default in place. registerUiComponents ties the makers to their names and hands
 * two of them the sprite and font lookups.
 */
#include "engine/ui/UiComponentFactories.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GuiLabel.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

using nlohmann::json;

// Builds messages such as: field "scaleFactor" must be greater than 0. Because it never returns,
// choice() can end with a call to it, and code after a failed check may rely on the value being
// good.
[[noreturn]] void refuse(const std::string& key, const std::string& what) {
    throw std::invalid_argument("field \"" + key + "\" " + what);
}

// Reads a component's fields and remembers which ones were asked for, so that the rest can be
// refused as unknown.
class Fields {
public:
    // Keeps a reference, so the JSON must outlive the reader. Null counts as having no fields; an
    // array, string or number throws here.
    explicit Fields(const json& fields) : fields_(fields) {
        if (!fields_.is_null() && !fields_.is_object())
            throw std::invalid_argument("fields must be a JSON object");
    }

    // Notes the key even when the field is absent, because finish() compares against this set. The
    // returned pointer leads into the caller's JSON. A field that is present with the value null
    // is not absent: it gives a non-null pointer, and the typed readers then refuse it as the
    // wrong kind.
    const json* get(const std::string& key) {
        known_.insert(key);
        if (!fields_.is_object()) return nullptr;
        auto it = fields_.find(key);
        return it == fields_.end() ? nullptr : &*it;
    }

    std::optional<float> number(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        if (!v->is_number() || !std::isfinite(v->get<double>())) refuse(key, "must be a number");
        return v->get<float>();
    }
    std::optional<int> integer(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        // 3.0 is refused, since the JSON library stores it as a floating-point value. The range is
        // checked in 64 bits before the cast, so 2147483648, one above INT32_MAX, is refused
        // rather than wrapped.
        if (!v->is_number_integer() || v->get<int64_t>() < INT32_MIN || v->get<int64_t>() > INT32_MAX) {
            refuse(key, "must be a whole number");
        }
        return static_cast<int>(v->get<int64_t>());
    }
    std::optional<bool> boolean(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) refuse(key, "must be true or false");
        return v->get<bool>();
    }
    std::optional<std::string> text(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        if (!v->is_string()) refuse(key, "must be a string");
        return v->get<std::string>();
    }
    // An array of `minCount` to `maxCount` finite numbers.
    std::optional<std::vector<float>> numbers(const std::string& key, size_t minCount, size_t maxCount) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        // One message serves a wrong kind, a wrong length and a bad element. Counts of 2 and 2
        // give "an array of 2 numbers"; 3 and 4 give "an array of 3 to 4 numbers".
        std::string expected = minCount == maxCount
                                   ? "must be an array of " + std::to_string(minCount) + " numbers"
                                   : "must be an array of " + std::to_string(minCount) + " to " +
                                         std::to_string(maxCount) + " numbers";
        if (!v->is_array() || v->size() < minCount || v->size() > maxCount) refuse(key, expected);
        std::vector<float> out;
        for (const json& n : *v) {
            if (!n.is_number() || !std::isfinite(n.get<double>())) refuse(key, expected);
            out.push_back(n.get<float>());
        }
        return out;
    }
    // Maps a string to an enum value by exact, case-sensitive match. The list of allowed names
    // grows as the loop passes them, so it is complete when nothing matched: "Fit" for
    // screenMatchMode reports "must be one of MatchWidthOrHeight, Expand, Shrink, not "Fit"".
    template <class Enum>
    std::optional<Enum> choice(const std::string& key,
                               std::initializer_list<std::pair<const char*, Enum>> names) {
        std::optional<std::string> name = text(key);
        if (!name) return std::nullopt;
        std::string allowed;
        for (const auto& [n, value] : names) {
            if (*name == n) return value;
            allowed += (allowed.empty() ? "" : ", ") + std::string(n);
        }
        refuse(key, "must be one of " + allowed + ", not \"" + *name + "\"");
    }

    // Throws for the first field that no reader asked for.
    void finish() const {
        // Null fields have nothing to refuse. Call this after the last reader and before
        // addComponent: a field read later would be reported as unknown, and a throw after adding
        // would leave the component on the object.
        if (!fields_.is_object()) return;
        for (auto it = fields_.begin(); it != fields_.end(); ++it) {
            if (!known_.count(it.key())) throw std::invalid_argument("unknown field \"" + it.key() + "\"");
        }
    }

private:
    const json& fields_;
    std::set<std::string> known_;
};

// Makers that need a rect transform call this first, so a missing one is reported ahead of any
// field error.
void requireRect(GameObject& object) {
    if (!object.rectTransform()) throw std::invalid_argument("needs a UI node, one with \"rect\"");
}

Component* makeCanvas(GameObject& object, const json& fields) {
    requireRect(object);
    Fields f(fields);
    std::optional<int> order = f.integer("sortingOrder");
    std::optional<bool> enabled = f.boolean("enabled");
    f.finish();
    auto* canvas = object.addComponent<Canvas>();
    if (order) canvas->setSortingOrder(*order);
    if (enabled) canvas->setEnabled(*enabled);
    return canvas;
}

Component* makeCanvasScaler(GameObject& object, const json& fields) {
    using ScaleMode = CanvasScaler::ScaleMode;
    using MatchMode = CanvasScaler::ScreenMatchMode;
    requireRect(object);
    Fields f(fields);
    auto mode = f.choice<ScaleMode>("uiScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                                    {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    auto factor = f.number("scaleFactor");
    // Written as a negated comparison so that zero and negative values both fail. An absent factor
    // skips the check.
    if (factor && !(*factor > 0)) refuse("scaleFactor", "must be greater than 0");
    auto reference = f.numbers("referenceResolution", 2, 2);
    if (reference && !((*reference)[0] > 0 && (*reference)[1] > 0)) {
        refuse("referenceResolution", "must be a positive width and height");
    }
    auto matchMode =
        f.choice<MatchMode>("screenMatchMode", {{"MatchWidthOrHeight", MatchMode::MatchWidthOrHeight},
                                                {"Expand", MatchMode::Expand},
                                                {"Shrink", MatchMode::Shrink}});
    auto match = f.number("matchWidthOrHeight");
    // Both ends are allowed: 0 and 1 pass, 1.5 is refused.
    if (match && !(*match >= 0 && *match <= 1)) refuse("matchWidthOrHeight", "must be between 0 and 1");
    std::optional<bool> enabled = f.boolean("enabled");
    f.finish();

    auto* scaler = object.addComponent<CanvasScaler>();
    if (mode) scaler->setUiScaleMode(*mode);
    if (factor) scaler->setScaleFactor(*factor);
    if (reference) scaler->setReferenceResolution({(*reference)[0], (*reference)[1]});
    if (matchMode) scaler->setScreenMatchMode(*matchMode);
    if (match) scaler->setMatchWidthOrHeight(*match);
    if (enabled) scaler->setEnabled(*enabled);
    return scaler;
}

Component* makeImage(GameObject& object, const json& fields, const SpriteResolver& sprites) {
    requireRect(object);
    Fields f(fields);
    auto color = f.numbers("color", 3, 4);
    SpritePtr sprite;
    // The field counts as known even when its name is empty; an empty or absent name leaves the
    // pointer null without a lookup.
    if (auto name = f.text("sprite"); name && !name->empty()) {
        // An empty std::function would throw std::bad_function_call when called, so a missing
        // resolver is turned into a field error here.
        if (!sprites) refuse("sprite", "names \"" + *name + "\", but no sprites can be looked up here");
        sprite = sprites(*name);
        if (!sprite) refuse("sprite", "names \"" + *name + "\", which was not found");
    }
    auto preserveAspect = f.boolean("preserveAspect");
    auto raycastTarget = f.boolean("raycastTarget");
    std::optional<bool> enabled = f.boolean("enabled");
    // The sprite is looked up before this check, so an unresolved name is reported ahead of an
    // unknown field.
    f.finish();

    auto* image = object.addComponent<Image>();
    if (color) {
        const std::vector<float>& c = *color;
        // Alpha defaults to opaque: [1, 0, 0] becomes (1, 0, 0, 1), while [1, 0, 0, 0.5] keeps its
        // 0.5. The reader has already ensured three or four entries, so these indexes are in
        // range.
        image->setColor({c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f});
    }
    // Called even when no sprite was given, in which case it passes null.
    image->setSprite(std::move(sprite));
    if (preserveAspect) image->setPreserveAspect(*preserveAspect);
    if (raycastTarget) image->setRaycastTarget(*raycastTarget);
    if (enabled) image->setEnabled(*enabled);
    return image;
}

// Has no requireRect call, so it also works on nodes without a rect transform; its "rect" field is
// plain data for the label.
Component* makeGuiLabel(GameObject& object, const json& fields) {
    Fields f(fields);
    auto text = f.text("text");
    auto rect = f.numbers("rect", 4, 4);
    auto fontSize = f.integer("fontSize");
    auto color = f.numbers("color", 3, 4);
    std::optional<bool> enabled = f.boolean("enabled");
    f.finish();

    auto* label = object.addComponent<GuiLabel>();
    if (text) label->text = *text;
    if (rect) label->rect = {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
    if (fontSize) label->style.fontSize = *fontSize;
    if (color) {
        const std::vector<float>& c = *color;
        label->style.textColor = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
    }
    if (enabled) label->setEnabled(*enabled);
    return label;
}

Component* makeText(GameObject& object, const json& fields, const FontResolver& fonts) {
    requireRect(object);
    Fields f(fields);
    auto text = f.text("text");
    FontPtr font;
    // Follows the same steps as the sprite in makeImage: an empty name means no lookup, and a name
    // without a resolver or without a result is refused.
    if (auto name = f.text("font"); name && !name->empty()) {
        if (!fonts) refuse("font", "names \"" + *name + "\", but no fonts can be looked up here");
        font = fonts(*name);
        if (!font) refuse("font", "names \"" + *name + "\", which was not found");
    }
    auto fontSize = f.integer("fontSize");
    // Zero passes; only negative sizes are refused.
    if (fontSize && *fontSize < 0) refuse("fontSize", "must not be negative");
    auto fontStyle = f.choice<FontStyle>("fontStyle", {{"Normal", FontStyle::Normal},
                                                       {"Bold", FontStyle::Bold},
                                                       {"Italic", FontStyle::Italic},
                                                       {"BoldAndItalic", FontStyle::BoldAndItalic}});
    auto lineSpacing = f.number("lineSpacing");
    auto alignment = f.choice<TextAnchor>("alignment", {{"UpperLeft", TextAnchor::UpperLeft},
                                                        {"UpperCenter", TextAnchor::UpperCenter},
                                                        {"UpperRight", TextAnchor::UpperRight},
                                                        {"MiddleLeft", TextAnchor::MiddleLeft},
                                                        {"MiddleCenter", TextAnchor::MiddleCenter},
                                                        {"MiddleRight", TextAnchor::MiddleRight},
                                                        {"LowerLeft", TextAnchor::LowerLeft},
                                                        {"LowerCenter", TextAnchor::LowerCenter},
                                                        {"LowerRight", TextAnchor::LowerRight}});
    auto richText = f.boolean("supportRichText");
    auto horizontal = f.choice<HorizontalWrapMode>(
        "horizontalOverflow", {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    auto vertical = f.choice<VerticalWrapMode>(
        "verticalOverflow", {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    auto bestFit = f.boolean("resizeTextForBestFit");
    auto minSize = f.integer("resizeTextMinSize");
    auto maxSize = f.integer("resizeTextMaxSize");
    auto color = f.numbers("color", 3, 4);
    auto raycastTarget = f.boolean("raycastTarget");
    std::optional<bool> enabled = f.boolean("enabled");
    f.finish();

    auto* t = object.addComponent<Text>();
    if (text) t->setText(*text);
    // Unlike the image's sprite, a null font is not passed on, so the text keeps the font it
    // started with.
    if (font) t->setFont(std::move(font));
    if (fontSize) t->setFontSize(*fontSize);
    if (fontStyle) t->setFontStyle(*fontStyle);
    if (lineSpacing) t->setLineSpacing(*lineSpacing);
    if (alignment) t->setAlignment(*alignment);
    if (richText) t->setSupportRichText(*richText);
    if (horizontal) t->setHorizontalOverflow(*horizontal);
    if (vertical) t->setVerticalOverflow(*vertical);
    // The best-fit switch and its two size limits are independent fields; giving a limit does not
    // turn best fit on.
    if (bestFit) t->setResizeTextForBestFit(*bestFit);
    if (minSize) t->setResizeTextMinSize(*minSize);
    if (maxSize) t->setResizeTextMaxSize(*maxSize);
    if (color) {
        const std::vector<float>& c = *color;
        t->setColor({c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f});
    }
    if (raycastTarget) t->setRaycastTarget(*raycastTarget);
    if (enabled) t->setEnabled(*enabled);
    return t;
}

}  // namespace

// The resolvers are moved into the lambdas, which own them from then on. Whatever a resolver
// captures by reference must therefore stay alive as long as the registry can still call these
// factories.
void registerUiComponents(ComponentFactoryRegistry& registry, SpriteResolver sprites, FontResolver fonts) {
    registry.add("Text", [fonts = std::move(fonts)](GameObject& object, const json& fields) {
        return makeText(object, fields, fonts);
    });
    // Makers that need no resolver already have the factory's signature and are registered
    // directly.
    registry.add("Canvas", makeCanvas);
    registry.add("CanvasScaler", makeCanvasScaler);
    registry.add("GuiLabel", makeGuiLabel);
    registry.add("Image", [sprites = std::move(sprites)](GameObject& object, const json& fields) {
        return makeImage(object, fields, sprites);
    });
}

}  // namespace engine::ui
