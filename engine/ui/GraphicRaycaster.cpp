#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RaycastFilter.h"

namespace engine::ui {

namespace {

struct Walk {
    const Canvas& root;
    const Canvas* own;
    Vec2 point;
    bool ignoreReversed;
    Camera* camera;
    int depth = 0;
    std::vector<RaycastResult>& out;
};

void hitTest(Walk& w, const GameObject& object, const Graphic& graphic, int depth) {
    const RectTransform* rt = object.rectTransform();
    if (!rt) return;
    Affine2 toScreen = w.root.localToScreen(*rt);
    // The canvas flips y on the way to the screen: a graphic that faces the viewer keeps that flip.
    if (w.ignoreReversed && toScreen.determinant() > 0) return;
    auto toLocal = toScreen.inverse();
    if (!toLocal) return;
    Vec2 local = toLocal->apply(w.point);
    if (!rt->rect().contains(local)) return;
    if (!GraphicRaycaster::passesFilters(graphic, w.point, w.camera)) return;
    RaycastResult r;
    r.gameObject = const_cast<GameObject*>(&object);
    r.depth = depth;
    r.sortingOrder = w.root.sortingOrder();
    r.screenPosition = w.point;
    r.worldPosition = rt->transformPoint({local.x, local.y, 0});
    w.out.push_back(std::move(r));
}

// In drawing order, as the compositor draws: a graphic's depth is its place in that order.
void walk(Walk& w, const GameObject& object, const Canvas* nearest) {
    if (!object.alive() || !object.activeInHierarchy()) return;
    if (auto* c = object.getComponent<Canvas>()) {
        if (!c->enabled()) return;
        nearest = c;
    }
    for (const auto& component : object.components()) {
        auto* graphic = dynamic_cast<const Graphic*>(component.get());
        if (!graphic || !graphic->alive() || !graphic->enabled()) continue;
        int depth = w.depth++;
        if (nearest == w.own && graphic->raycastTarget()) hitTest(w, object, *graphic, depth);
    }
    for (Transform* child : object.transform()->children()) walk(w, *child->gameObject(), nearest);
}

}  // namespace

Canvas* GraphicRaycaster::canvas() const {
    return getComponent<Canvas>();
}

bool GraphicRaycaster::passesFilters(const Graphic& graphic, Vec2 screenPoint, Camera* eventCamera) {
    const Canvas* rootCanvas = graphic.canvas() ? graphic.canvas()->rootCanvas() : nullptr;
    for (const Transform* t = graphic.transform(); t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        for (const auto& component : go->components()) {
            auto* filter = dynamic_cast<const ICanvasRaycastFilter*>(component.get());
            if (!filter || !component->alive()) continue;
            auto* behaviour = dynamic_cast<const Behaviour*>(component.get());
            if (behaviour && !behaviour->enabled()) continue;
            if (!filter->isRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        if (rootCanvas && go == rootCanvas->gameObject()) break;
    }
    return true;
}

void GraphicRaycaster::raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* own = canvas();
    if (!own || !own->enabled() || !gameObject()->activeInHierarchy()) return;
    const Canvas* root = own->rootCanvas();
    candidates_.clear();
    Walk w{*root, own, eventData.position, ignoreReversedGraphics_, eventCamera(), 0, candidates_};
    walk(w, *root->gameObject(), root);
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
    for (auto& r : candidates_) {
        r.module = this;
        results.push_back(std::move(r));
    }
}

int GraphicRaycaster::sortOrderPriority() const {
    Canvas* own = canvas();
    return own ? own->rootCanvas()->sortingOrder() : 0;
}

int GraphicRaycaster::renderOrderPriority() const {
    Canvas* own = canvas();
    if (!own || !gameObject()) return 0;
    const Canvas* root = own->rootCanvas();
    auto order = canvasesInDrawOrder(gameObject()->world());
    auto it = std::find(order.begin(), order.end(), root);
    return it == order.end() ? 0 : static_cast<int>(it - order.begin());
}

}  // namespace engine::ui
