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

// The canvas a drawn element belongs to: its nearest enabled canvas, provided no disabled
// canvas lies between it and its root canvas. nullptr when it is not drawn by a canvas.
const Canvas* owningCanvas(const Transform& element) {
    const Canvas* nearest = nullptr;
    for (const Transform* t = &element; t; t = t->parent()) {
        auto* c = t->gameObject()->getComponent<Canvas>();
        if (!c) continue;
        if (!c->enabled()) return nullptr;
        if (!nearest) nearest = c;
    }
    return nearest;
}

// Where an element lies in the drawing order: the sibling indices from below the root canvas
// down to its object. Parents draw before their children, siblings in order.
void drawingPath(const Transform& element, const Transform* root, std::vector<int>& path) {
    path.clear();
    for (const Transform* t = &element; t && t != root; t = t->parent()) path.push_back(t->siblingIndex());
    std::reverse(path.begin(), path.end());
}

int componentIndex(const Graphic& graphic) {
    const auto& components = graphic.gameObject()->components();
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i].get() == &graphic) return static_cast<int>(i);
    }
    return 0;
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
            auto* behaviour = GameObject::as<Behaviour>(component.get());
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
    const World& world = gameObject()->world();
    const Transform* rootTransform = root->transform();
    const Vec2 point = eventData.position;
    Camera* camera = eventCamera();

    // Cheap tests first, over every graphic; the hierarchy is looked at only for those under
    // the point.
    size_t count = 0;  // hits_ keeps its entries and their paths' memory between raycasts
    for (Graphic* g : Graphic::allGraphics()) {
        if (!g->alive() || !g->enabled() || !g->raycastTarget()) continue;
        GameObject* go = g->gameObject();
        if (!go || &go->world() != &world || !go->activeInHierarchy()) continue;
        const RectTransform* rt = go->rectTransform();
        if (!rt || !rt->isChildOf(rootTransform)) continue;
        Affine2 toScreen = root->localToScreen(*rt);
        // The canvas flips y on the way to the screen: a graphic that faces the viewer keeps that flip.
        if (ignoreReversedGraphics_ && toScreen.determinant() > 0) continue;
        auto toLocal = toScreen.inverse();
        if (!toLocal) continue;
        Vec2 local = toLocal->apply(point);
        if (!rt->rect().contains(local)) continue;
        if (owningCanvas(*rt) != own || !passesFilters(*g, point, camera)) continue;
        if (count == hits_.size()) hits_.emplace_back();
        Hit& hit = hits_[count++];
        drawingPath(*rt, rootTransform, hit.path);
        hit.component = componentIndex(*g);
        hit.result = RaycastResult{};
        hit.result.gameObject = go;
        hit.result.sortingOrder = root->sortingOrder();
        hit.result.screenPosition = point;
        hit.result.worldPosition = rt->transformPoint({local.x, local.y, 0});
    }
    // Topmost (drawn last) first; depth numbers the hits in drawing order.
    // A path that is a prefix of another (a parent) compares smaller, as it is drawn first.
    order_.resize(count);
    for (size_t i = 0; i < count; ++i) order_[i] = &hits_[i];
    std::sort(order_.begin(), order_.end(), [](const Hit* a, const Hit* b) {
        if (a->path != b->path) return a->path > b->path;
        return a->component > b->component;
    });
    for (size_t i = 0; i < count; ++i) {
        RaycastResult& r = order_[i]->result;
        r.depth = static_cast<int>(count - i);
        r.module = this;
        results.push_back(r);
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
