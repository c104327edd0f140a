#pragma once

#include <memory>
#include <vector>

#include "engine/core/FrameRenderer.h"
#include "engine/core/Math.h"
#include "engine/ui/GuiContext.h"

namespace engine {
class GpuPainter;
class GraphicsDevice;
class Engine;
class GameObject;
}  // namespace engine

namespace engine::ui {

class Canvas;
class CanvasRegistry;

// Composes the frame on the GPU: the cameras first (the scene renderer, when one is set), then
// every active root canvas, lowest sorting order first (canvases with equal orders in hierarchy
// order), each canvas's graphics depth-first with children after their parent; then the
// immediate-mode GUI on top. The GUI pass ends the frame: the device shows it.
//
// renderFrame keeps the device's frame at the screen's size and clears it. During the GUI pass
// this compositor is current(), which is what the static Gui calls use.
class UiCompositor : public FrameRenderer {
public:
    UiCompositor(Engine& engine, GraphicsDevice& device);
    ~UiCompositor() override;
    UiCompositor(const UiCompositor&) = delete;
    UiCompositor& operator=(const UiCompositor&) = delete;

    // The compositor whose GUI pass is running, or nullptr.
    static UiCompositor* current();

    Color clearColor() const { return clearColor_; }
    void setClearColor(Color color) { clearColor_ = color; }

    // What draws the cameras before the canvases; null for none.
    void setSceneRenderer(FrameRenderer* scene) { scene_ = scene; }

    void renderFrame() override;
    void beginGui() override;
    void endGui() override;

    // Lays out and draws the active canvases into the target bound on the device now.
    void drawCanvases();
    // The active root canvases, in drawing order.
    std::vector<Canvas*> canvasesInDrawOrder() const;
    // Scene objects the UI has looked at so far, over every frame: a frame without UI adds none.
    size_t objectsVisited() const;

    GuiContext& gui() { return gui_; }

private:
    void drawElement(const GameObject& object, const Canvas& root, engine::GpuPainter& painter,
                     CanvasRegistry& registry) const;
    bool frameFitsScreen();

    Engine& engine_;
    GraphicsDevice& device_;
    FrameRenderer* scene_ = nullptr;
    GuiContext gui_;
    Color clearColor_ = Color::black();
    bool sizeReported_ = false;
    bool framed_ = false;  // this frame fits the screen and is being drawn
    std::vector<Canvas*> drawList_;
    std::unique_ptr<engine::GpuPainter> painter_;  // kept, with its lists' room, from frame to frame
};

}  // namespace engine::ui
