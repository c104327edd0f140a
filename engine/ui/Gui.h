#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/TextAnchor.h"

namespace engine::ui {

struct GuiStyle {
    int fontSize = 0;  // pixels; 0 picks Gui::defaultFontSize
    Color textColor = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;  // lines too wide for the rectangle break between words
};

// The immediate-mode GUI: call from a behaviour's onGUI(). Rectangles are screen pixels with the
// origin at the top-left, y down. Each call draws at once into the frame of the compositor that is
// running the GUI pass, on top of the canvases; outside that pass nothing is drawn and buttons
// report no click.
class Gui {
public:
    static constexpr int defaultFontSize = 14;

    static GuiStyle buttonStyle() { return {0, Color::white(), TextAnchor::MiddleCenter, false}; }

    // Text clipped to the rectangle; lines split at "\n" and, with wordWrap, between words.
    static void label(const Rect& rect, std::string_view text, const GuiStyle& style = {});
    // A box with a caption. True in the frame the mouse's primary button is released over the
    // button after it was pressed over it; of buttons that overlap, the one called first takes the press.
    static bool button(const Rect& rect, std::string_view text, const GuiStyle& style = buttonStyle());
};

}  // namespace engine::ui
