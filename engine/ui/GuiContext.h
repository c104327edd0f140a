#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/ui/Gui.h"

namespace engine {
class GraphicsDevice;
class Input;
class Log;
class Texture;
}  // namespace engine

namespace engine::ui {

// The state behind the immediate-mode GUI of one compositor: the frame being drawn during the
// pass, the fonts by size, and which button holds the mouse press across frames.
class GuiContext {
public:
    explicit GuiContext(Log& log) : log_(log) {}

    // Draws into the target bound on `device` now, of the given size.
    void begin(GraphicsDevice& device, int width, int height, const Input& input);
    void end();
    bool inPass() const { return inPass_; }

    void label(const Rect& rect, std::string_view text, const GuiStyle& style);
    bool button(const Rect& rect, std::string_view text, const GuiStyle& style);

    // The default font at a size, loaded on first use; nullptr when no font can be loaded (logged once).
    const Font* font(int pixelSize);

private:
    void drawText(const Rect& rect, std::string_view text, const GuiStyle& style);

    Log& log_;
    // Kept from pass to pass, so that its vertex and batch lists keep the room they grew to.
    std::optional<engine::GpuPainter> painter_;
    GraphicsDevice* painterDevice_ = nullptr;
    bool inPass_ = false;
    const Input* input_ = nullptr;
    std::map<int, FontPtr> fonts_;
    bool fontFailed_ = false;
    int nextControl_ = 0;  // buttons are told apart by their call order within a pass
    int pressedControl_ = -1;
    std::vector<std::string_view> split_, wrapped_;  // the lines of the text being drawn
};

}  // namespace engine::ui
