/*
 * Converts points between screen pixels and an element's own frame, both ways through the one
 * matrix that the element's root canvas supplies.
 */
#include "engine/ui/ScreenPoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {

// Climbs from the element itself upwards; a disabled canvas is passed over, so the nearest enabled
// one decides the root, and null means there is none.
const Canvas* rootCanvasOf(const Transform& element) {
    for (const Transform* t = &element; t; t = t->parent()) {
        auto* c = t->gameObject()->getComponent<Canvas>();
        if (c && c->enabled()) return c->rootCanvas();
    }
    return nullptr;
}

}  // namespace

std::optional<Vec2> screenPointToLocalPoint(const Transform& element, Vec2 screenPoint, const Camera*) {
    const Canvas* root = rootCanvasOf(element);
    if (!root) return std::nullopt;
    // The canvas maps local to screen, so the matrix is inverted; a collapsed frame has no inverse
    // and yields no point.
    auto toLocal = root->localToScreen(element).inverse();
    if (!toLocal) return std::nullopt;
    return toLocal->apply(screenPoint);
}

bool rectangleContainsScreenPoint(const RectTransform& element, Vec2 screenPoint, const Camera* camera) {
    auto p = screenPointToLocalPoint(element, screenPoint, camera);
    return p && element.rect().contains(*p);
}

std::optional<Vec2> localPointToScreenPoint(const Transform& element, Vec2 localPoint) {
    const Canvas* root = rootCanvasOf(element);
    if (!root) return std::nullopt;
    return root->localToScreen(element).apply(localPoint);
}

}  // namespace engine::ui
