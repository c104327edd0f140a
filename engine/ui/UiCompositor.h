#pragma once

#include <vector>

#include "engine/core/FrameRenderer.h"
#include "engine/core/Math.h"
#include "engine/ui/GuiContext.h"

namespace engine {
class Painter;
class Display;
class Engine;
class GameObject;
class Texture;
}  // namespace engine

namespace engine::ui {

class Canvas;

// Composes the frame from the UI: every active root canvas, lowest sorting order first (canvases
// with equal orders in hierarchy order), each canvas's graphics depth-first with children after
// their parent; then the immediate-mode GUI on top.
//
// renderFrame keeps the display at the screen's size, clears it and draws the canvases. A renderer
// that draws cameras first can call drawCanvases itself. During the GUI pass this compositor is
// current(), which is what the static Gui calls use.
class UiCompositor : public FrameRenderer {
public:
    UiCompositor(Engine& engine, Display& display);
    ~UiCompositor() override;
    UiCompositor(const UiCompositor&) = delete;
    UiCompositor& operator=(const UiCompositor&) = delete;

    // The compositor whose GUI pass is running, or nullptr.
    static UiCompositor* current();

    Color clearColor() const { return clearColor_; }
    void setClearColor(Color color) { clearColor_ = color; }

    void renderFrame() override;
    void beginGui() override;
    void endGui() override;

    // Lays out and draws the active canvases into `target`.
    void drawCanvases(Texture& target);
    // The active root canvases, in drawing order.
    std::vector<Canvas*> canvasesInDrawOrder() const;

    GuiContext& gui() { return gui_; }

private:
    void drawElement(const GameObject& object, const Canvas& root, engine::Painter& painter) const;
    bool displayFitsScreen();

    Engine& engine_;
    Display& display_;
    GuiContext gui_;
    Color clearColor_ = Color::black();
    bool sizeReported_ = false;
};

}  // namespace engine::ui
