#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/gfx/Affine2.h"

#include <vector>

namespace engine {
class RectTransform;
class World;
}  // namespace engine

namespace engine::ui {

// The root of a UI hierarchy, drawn as a screen-space overlay.
//
// A root canvas drives its own rect transform: the rectangle is the screen divided by the scale
// factor and the transform places it over the whole screen, so elements anchored to the canvas's
// edges follow the screen. With no ancestor transform, world coordinates are screen pixels with
// the origin at the bottom-left (y up). A canvas below another canvas is laid out by its parent and
// drawn as part of the root canvas, in hierarchy order.
//
// Canvases are drawn lowest sortingOrder first; a disabled canvas hides everything below it.
class Canvas : public Behaviour {
public:
    Canvas() { claimKind(ComponentKind::Canvas); }
    ~Canvas() override;
    const char* typeName() const override { return "Canvas"; }

    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

    float scaleFactor() const { return scaleFactor_; }
    // Ignores values that are not positive and finite; lays the canvas out again when it changes.
    void setScaleFactor(float factor);

    RectTransform* rectTransform() const;
    // No enabled canvas above this one.
    bool isRootCanvas() const;
    // The outermost enabled canvas around this one (itself when it is a root).
    const Canvas* rootCanvas() const;

    // Sizes a root canvas to the screen and lays out the elements below it that changed since
    // (RectTransform::layOutChanged). Without a size, the current engine's screen is used (or,
    // with no engine, the last size given).
    void refreshLayout(int screenWidth, int screenHeight);
    void refreshLayout();

    // Maps the local frame of a transform inside this root canvas (y up) onto screen pixels
    // (origin top-left, y down).
    Affine2 localToScreen(const Transform& element) const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    // Sizes and places a root canvas's rect transform over the screen; returns that transform.
    RectTransform* fitToScreen(int screenWidth, int screenHeight);

    bool registered_ = false;  // in the engine's CanvasRegistry
    int sortingOrder_ = 0;
    float scaleFactor_ = 1;
    int screenWidth_ = 0, screenHeight_ = 0;
};

// The active root canvases of a world in drawing order: lowest sortingOrder first, canvases with
// equal orders in hierarchy order. Found in the engine's CanvasRegistry, not by a walk of the scene.
std::vector<Canvas*> canvasesInDrawOrder(const World& world);

}  // namespace engine::ui

template <>
inline constexpr uint8_t engine::componentKindOf<engine::ui::Canvas> =
    static_cast<uint8_t>(engine::ComponentKind::Canvas);
