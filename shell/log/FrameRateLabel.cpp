#include "shell/log/FrameRateLabel.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/ui/Gui.h"

namespace LuaFramework {

void drawFrameRateLabel(float fps) {
    // Shortest text that reads back as the same float, as the scripts' float printing does.
    // Written in place: the label is drawn every frame.
    static constexpr std::string_view prefix = "FPS: ";
    char buffer[48];
    std::copy(prefix.begin(), prefix.end(), buffer);
    char* const digits = buffer + prefix.size();
    auto [end, ec] = std::to_chars(digits, buffer + sizeof buffer, fps);
    if (ec != std::errc()) {
        *digits = '0';
        end = digits + 1;
    }
    engine::ui::Gui::label({0, 0, 100, 100}, std::string_view(buffer, static_cast<size_t>(end - buffer)),
                           engine::ui::GuiStyle{32, engine::Color{0, 0, 0, 1}});
}

}  // namespace LuaFramework
