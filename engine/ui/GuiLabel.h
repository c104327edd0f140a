#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Gui.h"

namespace engine::ui {

// Draws one immediate-mode GUI label every GUI pass; lets data-built scenes show text.
class GuiLabel : public Behaviour {
public:
    const char* typeName() const override { return "GuiLabel"; }

    std::string text;
    Rect rect{0, 0, 100, 100};
    GuiStyle style;

protected:
    void onGUI() override { Gui::label(rect, text, style); }
};

}  // namespace engine::ui
