/*
 * Passes each static call on to the GUI context of the compositor that is current; without one, a
 * label is dropped and a button returns false.
 */
#include "engine/ui/Gui.h"

#include "engine/ui/GuiContext.h"
#include "engine/ui/UiCompositor.h"

namespace engine::ui {

void Gui::label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    if (UiCompositor* c = UiCompositor::current()) c->gui().label(rect, text, style);
}

bool Gui::button(const Rect& rect, std::string_view text, const GuiStyle& style) {
    UiCompositor* c = UiCompositor::current();
    return c && c->gui().button(rect, text, style);
}

}  // namespace engine::ui
