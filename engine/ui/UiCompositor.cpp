/*
 * Draws one frame in stages: the scene, then the canvases, then the GUI on top. renderFrame opens
 * the device's frame, beginGui and endGui follow in that order, and endGui closes it. framed_
 * records whether the frame was opened, so that those two skip their own device calls when the
 * screen size cannot be drawn. Between beginGui and endGui the compositor is also reachable
 * through current().
 */
#include "engine/ui/UiCompositor.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRegistry.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"

namespace engine::ui {

namespace {

UiCompositor* guiCompositor = nullptr;

bool visible(const GameObject& object) {
    return object.alive() && object.activeInHierarchy();
}

}  // namespace

UiCompositor::UiCompositor(Engine& engine, GraphicsDevice& device)
    : engine_(engine),
      device_(device),
      gui_(engine.log()),
      painter_(std::make_unique<GpuPainter>(device, 0, 0)) {}

UiCompositor::~UiCompositor() {
    // Cleared only when it points here, so destroying one compositor does not unset another that
    // is between beginGui and endGui.
    if (guiCompositor == this) guiCompositor = nullptr;
}

UiCompositor* UiCompositor::current() {
    return guiCompositor;
}

std::vector<Canvas*> UiCompositor::canvasesInDrawOrder() const {
    return ui::canvasesInDrawOrder(engine_.world());
}

size_t UiCompositor::objectsVisited() const {
    auto* registry = engine_.services().find<CanvasRegistry>();
    return registry ? registry->objectsVisited() : 0;
}

bool UiCompositor::frameFitsScreen() {
    int w = engine_.screen().width(), h = engine_.screen().height();
    bool valid = w >= 1 && h >= 1 && w <= Texture::maxSize && h <= Texture::maxSize;
    // A run of bad sizes is logged once: 0x720 for ten frames gives one error, and a valid size in
    // between arms the message again.
    if (!valid) {
        if (!sizeReported_) {
            engine_.log().error("the UI cannot draw a frame for a screen of " + std::to_string(w) + "x" +
                                std::to_string(h) + " pixels");
        }
        sizeReported_ = true;
        return false;
    }
    sizeReported_ = false;
    device_.setFrameSize(w, h);
    return true;
}

void UiCompositor::renderFrame() {
    framed_ = frameFitsScreen();
    if (!framed_) return;
    device_.beginFrame();
    device_.clear(true, true, clearColor_);
    if (scene_) scene_->renderFrame();
    // Goes back to the frame whatever target the scene left set. drawCanvases takes its size from
    // the current target, so this has to come first.
    device_.setFrameTarget();
    drawCanvases();
}

void UiCompositor::drawCanvases() {
    int w = device_.targetWidth(), h = device_.targetHeight();
    // Atlas pages the canvases draw from from here on are this frame's, which eviction spares.
    if (auto* atlas = engine_.services().find<GlyphAtlas>()) atlas->beginFrame();
    auto* registry = engine_.services().find<CanvasRegistry>();
    if (!registry) return;  // no canvas was ever enabled
    // A copy: updating and drawing may ask for the canvases again.
    drawList_ = registry->rootsInDrawOrder();
    painter_->setTargetSize(w, h);
    for (Canvas* canvas : drawList_) {
        // Each canvas is updated right before it is drawn, in draw order, so later canvases land
        // on top.
        updateCanvas(*canvas, w, h);
        drawElement(*canvas->gameObject(), *canvas, *painter_, *registry);
    }
    painter_->flush();
}

// Draws an object's own graphics before its children, so children cover their parent and later
// siblings cover earlier ones. An early return leaves out everything below the object too.
void UiCompositor::drawElement(const GameObject& object, const Canvas& root, engine::GpuPainter& painter,
                               CanvasRegistry& registry) const {
    if (!visible(object)) return;
    registry.countVisit();
    // A disabled nested canvas hides its whole subtree; an enabled one is drawn in place as part
    // of the root.
    if (auto* nested = object.getComponent<Canvas>(); nested && !nested->enabled()) return;
    // A mask narrows the clip for its own graphics and everything below; the clip comes back after.
    const Rect outerClip = painter.clip();
    const auto* mask = object.getComponent<RectMask2D>();
    const bool masking = mask && mask->enabled();
    // Intersecting keeps nested masks from widening the clip: 0 to 100 with a mask of 50 to 150
    // leaves 50 to 100.
    if (masking) painter.setClip(outerClip.intersection(mask->screenRect()));
    bool placed = false;
    Affine2 localToScreen;
    for (const auto& component : object.components()) {
        auto* graphic = GameObject::as<Graphic>(component.get());
        if (!graphic || !graphic->alive() || !graphic->enabled()) continue;
        // Worked out at the first graphic to draw and reused for the rest, so objects without one
        // skip the calculation.
        if (!placed) localToScreen = root.localToScreen(*object.transform());
        placed = true;
        graphic->draw(painter, localToScreen);
    }
    for (Transform* child : object.transform()->children()) {
        drawElement(*child->gameObject(), root, painter, registry);
    }
    if (masking) painter.setClip(outerClip);
}

void UiCompositor::beginGui() {
    guiCompositor = this;
    // current() is set before this check, so it works even when no frame was opened.
    if (!framed_) return;
    device_.setFrameTarget();
    gui_.begin(device_, device_.frameWidth(), device_.frameHeight(), engine_.input());
}

void UiCompositor::endGui() {
    gui_.end();
    if (guiCompositor == this) guiCompositor = nullptr;
    if (framed_) device_.endFrame();
}

}  // namespace engine::ui
