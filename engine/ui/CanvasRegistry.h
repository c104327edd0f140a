#pragma once

#include <cstddef>
#include <vector>

namespace engine::ui {

class Canvas;

// The enabled canvases of one engine, kept by the canvases themselves as they are enabled,
// disabled and destroyed, so that a frame finds its UI without walking the scene. An engine
// service (engine.services().get<CanvasRegistry>()).
class CanvasRegistry {
public:
    void add(Canvas* canvas) { enabled_.push_back(canvas); }
    void remove(Canvas* canvas);

    // The canvases drawn as roots: enabled, active, the first canvas of their object, and with no
    // canvas at all (enabled or not) on an object above; canvases below them are drawn with them.
    // In hierarchy order, or lowest sortingOrder first and equal orders in hierarchy order. The
    // list lives until the next call.
    const std::vector<Canvas*>& rootsInHierarchyOrder();
    const std::vector<Canvas*>& rootsInDrawOrder();

    // Scene objects the UI has looked at so far (finding roots, updating, drawing); a frame with
    // no UI adds none.
    size_t objectsVisited() const { return visited_; }
    void countVisit() { ++visited_; }

private:
    struct Root {
        Canvas* canvas;
        std::vector<size_t> path;  // the root object's place in the world, then sibling indices
    };

    std::vector<Canvas*> enabled_;
    std::vector<Root> roots_;  // kept with their paths' storage between calls
    std::vector<Canvas*> ordered_;
    size_t visited_ = 0;
};

}  // namespace engine::ui
