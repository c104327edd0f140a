#include "shell/log/FrameRateLabel.h"

#include <charconv>
#include <string>

#include "engine/ui/Gui.h"

namespace LuaFramework {

void drawFrameRateLabel(float fps) {
    // Shortest text that reads back as the same float, as the scripts' float printing does.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, fps);
    const std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    engine::ui::Gui::label({0, 0, 100, 100}, "FPS: " + text,
                           engine::ui::GuiStyle{32, engine::Color{0, 0, 0, 1}});
}

}  // namespace LuaFramework
