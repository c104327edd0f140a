#pragma once

#include "engine/ui/BaseRaycaster.h"

namespace engine::ui {

class Canvas;
class Graphic;

// Finds the graphics of one canvas under a pointer: put it beside a Canvas.
//
// A graphic is hit when it is drawn (enabled, on an active object, not below a disabled canvas),
// is a raycast target, belongs to this canvas (its nearest enabled canvas), contains the point in
// its rectangle, faces the screen (unless reversed graphics are allowed), and every raycast
// filter on it and on its ancestors up to the root canvas lets the point through. The hits come
// topmost first: the graphic drawn last lies on top and takes the event; those below it do not
// get it. Graphics of nested canvases are found by the nested canvas's own raycaster. A result's
// depth numbers the hits of one raycast in drawing order (1 for the one drawn first).
class GraphicRaycaster : public BaseRaycaster {
public:
    const char* typeName() const override { return "GraphicRaycaster"; }

    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void setIgnoreReversedGraphics(bool on) { ignoreReversedGraphics_ = on; }

    Canvas* canvas() const;

    void raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    // The root canvas's sorting order, and its place in the drawing order of all root canvases.
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;

    // Whether the raycast filters on a graphic's object and above let a screen point through.
    static bool passesFilters(const Graphic& graphic, Vec2 screenPoint, Camera* eventCamera);

private:
    struct Hit {
        std::vector<int> path;  // sibling indices from the root canvas down
        int component = 0;      // on its object
        RaycastResult result;
    };
    bool ignoreReversedGraphics_ = true;
    std::vector<Hit> hits_;    // reused between raycasts
    std::vector<Hit*> order_;  // the hits of this raycast, sorted
};

}  // namespace engine::ui
