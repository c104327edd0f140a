#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/gfx/Affine2.h"

namespace engine {
class GpuPainter;
class RectTransform;
}  // namespace engine

namespace engine::ui {

class Canvas;

// Something a canvas draws: an element with a colour that may take part in pointer raycasts.
class Graphic : public Behaviour {
public:
    Graphic();
    ~Graphic() override;
    const char* typeName() const override { return "Graphic"; }

    // Every graphic that exists, in no particular order (raycasts look through it rather than
    // through every component of the scene). Main thread only.
    static const std::vector<Graphic*>& allGraphics();

    Color color() const { return color_; }
    void setColor(Color color) {
        if (color == color_) return;
        color_ = color;
        setVerticesDirty();
    }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const;
    // The nearest canvas at or above this element, or nullptr.
    Canvas* canvas() const;

    // Draws the element. `localToScreen` maps its local frame (y up, as rect() is given) onto the
    // pixels of `target` (origin top-left, y down).
    virtual void draw(engine::GpuPainter& target, const Affine2& localToScreen) const = 0;

    // Graphics that build a mesh mark it stale here and rebuild it in rebuildIfDirty, which the
    // canvas update (updateCanvases) calls before anything is drawn.
    virtual void setVerticesDirty() {}
    virtual void rebuildIfDirty() {}

protected:
    // Local rectangles are y up, texture rows run downward: drawing goes through a frame flipped
    // about the pivot so that a rectangle's top edge meets the first row of its image.
    static Affine2 flippedFrame(const Affine2& localToScreen) {
        return localToScreen * Affine2::scaling(1, -1);
    }
    static Rect flipped(const Rect& r) { return {r.x, -r.yMax(), r.width, r.height}; }

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace engine::ui

template <>
inline constexpr uint8_t engine::componentKindOf<engine::ui::Graphic> =
    static_cast<uint8_t>(engine::ComponentKind::Graphic);
