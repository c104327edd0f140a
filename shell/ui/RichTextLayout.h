#pragma once

#include <optional>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

// What the rich-text components ask of the text generator: their output text laid out with the
// component's own settings (in place of its markup), the dash quad of the underlines, and sizes.
namespace GameLib::ui {

// The quads of `text` laid out in the component's rectangle with its settings, into `toFill`.
// `layout` unset: the build's vertex layout.
void layOutInto(engine::ui::Text& component, std::string_view text,
                std::optional<engine::ui::VertexLayout> layout, engine::ui::VertexHelper& toFill);

// The quad of one em dash at the component's settings, from a fresh generator. False when the
// generator gave fewer than four vertices (no glyph, or nothing generated).
bool generateDash(engine::ui::Text& component, engine::ui::UIVertex (&dash)[4],
                  std::optional<engine::ui::VertexLayout> layout = std::nullopt);

// Size of `text` at the component's settings, in units: the width of its widest line laid out
// without wrapping, and the height when wrapped at the rectangle's width.
float measureWidth(engine::ui::Text& component, std::string_view text);
float measureHeight(engine::ui::Text& component, std::string_view text);

}  // namespace GameLib::ui
