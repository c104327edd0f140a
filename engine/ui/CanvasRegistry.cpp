/*
 * Works out which registered canvases head a UI tree and in what order they are drawn. The enabled
 * list is filtered to roots, each root gets a path of indices from the top of the world down to
 * it, and sorting by path gives hierarchy order, which the draw order then re-sorts by
 * sortingOrder. Both queries fill and return the same vector, so a caller that needs the result
 * past the next query must copy it.
 */
#include "engine/ui/CanvasRegistry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

void CanvasRegistry::remove(Canvas* canvas) {
    std::erase(enabled_, canvas);
}

const std::vector<Canvas*>& CanvasRegistry::rootsInHierarchyOrder() {
    size_t count = 0;
    for (Canvas* canvas : enabled_) {
        GameObject* object = canvas->gameObject();
        if (!canvas->alive() || !canvas->enabled() || !object || !object->alive() ||
            !object->activeInHierarchy() || object->getComponent<Canvas>() != canvas) {
            continue;
        }
        // The count advances only once a root is accepted, so a slot filled for a nested canvas is
        // reused by the next candidate.
        if (count == roots_.size()) roots_.push_back({});
        Root& root = roots_[count];
        root.path.clear();
        const Transform* t = object->transform();
        bool nested = false;
        for (; t->parent() && !nested; t = t->parent()) {
            root.path.push_back(static_cast<size_t>(t->siblingIndex()));
            nested = t->parent()->gameObject()->getComponent<Canvas>() != nullptr;
            ++visited_;
        }
        if (nested) continue;
        // Here t is the topmost transform. A canvas at sibling index 1 under the world's object 3
        // collects 1, 3 and reverses it to 3, 1, which sorts after 3, 0 and before 4.
        root.path.push_back(t->gameObject()->worldIndex());
        std::reverse(root.path.begin(), root.path.end());
        root.canvas = canvas;
        ++count;
    }
    // Entries past count are leftovers of earlier calls and must stay out of the sort.
    std::sort(roots_.begin(), roots_.begin() + static_cast<std::ptrdiff_t>(count),
              [](const Root& a, const Root& b) { return a.path < b.path; });
    ordered_.clear();
    for (size_t i = 0; i < count; ++i) ordered_.push_back(roots_[i].canvas);
    return ordered_;
}

const std::vector<Canvas*>& CanvasRegistry::rootsInDrawOrder() {
    rootsInHierarchyOrder();
    // An insertion sort: stable, as std::stable_sort is, without the buffer that one takes every
    // frame; a frame has few root canvases.
    auto before = [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); };
    // upper_bound lands behind equal orders, which keeps them in hierarchy order: 0, 2, 1 becomes
    // 0, 1, 2 when the last is rotated in front of the 2.
    for (auto it = ordered_.begin(); it != ordered_.end(); ++it)
        std::rotate(std::upper_bound(ordered_.begin(), it, *it, before), it, it + 1);
    return ordered_;
}

}  // namespace engine::ui
