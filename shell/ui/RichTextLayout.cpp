/*
 * Runs the text generator on text supplied by the caller while taking font and layout settings
 * from the component. Mesh text goes through the component's cached generator, sizes through its
 * separate layout generator, and the underline dash through a temporary one.
 */
#include "shell/ui/RichTextLayout.h"

#include "engine/core/RectTransform.h"

namespace GameLib::ui {

using engine::ui::Text;
using engine::ui::TextGenerationSettings;
using engine::ui::TextGenerator;

namespace {
// Without a rect transform the extents come from a default Rect.
engine::Rect rectOf(const Text& component) {
    return component.rectTransform() ? component.rectTransform()->rect() : engine::Rect{};
}

TextGenerationSettings settingsFor(const Text& component, engine::Vec2 extents,
                                   std::optional<engine::ui::VertexLayout> layout) {
    TextGenerationSettings s = component.getGenerationSettings(extents);
    // Overrides the layout only on request; otherwise the component's own setting stays.
    if (layout) s.vertexLayout = layout;
    return s;
}
}  // namespace

void layOutInto(Text& component, std::string_view text, std::optional<engine::ui::VertexLayout> layout,
                engine::ui::VertexHelper& toFill) {
    engine::Rect r = rectOf(component);
    TextGenerator& generator = component.cachedTextGenerator();
    generator.populateWithErrors(text, settingsFor(component, {r.width, r.height}, layout));
    toFill.assign(generator.verts());
}

bool generateDash(Text& component, engine::ui::UIVertex (&dash)[4],
                  std::optional<engine::ui::VertexLayout> layout) {
    engine::Rect r = rectOf(component);
    // A local generator leaves the cached one holding the result for the component's text.
    TextGenerator generator;
    generator.populate("\u2014", settingsFor(component, {r.width, r.height}, layout));
    // Guards the copy below, which reads exactly four vertices.
    if (generator.vertexCount() < 4) return false;
    for (int k = 0; k < 4; ++k) dash[k] = generator.verts()[static_cast<size_t>(k)];
    return true;
}

float measureWidth(Text& component, std::string_view text) {
    // A zero-width box never wraps: the width asked for is the one the text would like to have.
    TextGenerationSettings s = settingsFor(component, {0, 0}, std::nullopt);
    // Dividing by pixels per unit brings the generator's size into the component's units.
    return component.cachedTextGeneratorForLayout().getPreferredWidth(text, s) / component.pixelsPerUnit();
}

float measureHeight(Text& component, std::string_view text) {
    // Only the width is given, to set where lines wrap; the height is what is being asked for.
    TextGenerationSettings s = settingsFor(component, {rectOf(component).width, 0}, std::nullopt);
    return component.cachedTextGeneratorForLayout().getPreferredHeight(text, s) / component.pixelsPerUnit();
}

}  // namespace GameLib::ui
