/*
 * Brings canvases up to date for drawing: each root is laid out first, then its object tree is
 * walked parent before children and the enabled graphics are asked to rebuild. With layout first,
 * a graphic that layout marks dirty is rebuilt in the same pass.
 */
#include "engine/ui/CanvasUpdate.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRegistry.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

namespace {

// An inactive object ends the walk there, so nothing below it is counted or rebuilt.
bool visible(const GameObject& object) {
    return object.alive() && object.activeInHierarchy();
}

void rebuildGraphics(const GameObject& object, CanvasRegistry& registry) {
    if (!visible(object)) return;
    registry.countVisit();
    // A disabled canvas cuts off its own object's graphics as well as its children, though the
    // object has already been counted as visited.
    if (auto* nested = object.getComponent<Canvas>(); nested && !nested->enabled()) return;
    for (const auto& component : object.components()) {
        auto* graphic = GameObject::as<Graphic>(component.get());
        if (graphic && graphic->alive() && graphic->enabled()) graphic->rebuildIfDirty();
    }
    const auto& children = object.transform()->children();
    for (size_t i = 0; i < children.size(); ++i) rebuildGraphics(*children[i]->gameObject(), registry);
}

}  // namespace

void updateCanvas(Canvas& root, int screenWidth, int screenHeight) {
    root.refreshLayout(screenWidth, screenHeight);
    // A canvas without an object still records the screen size in refreshLayout, but has no tree
    // to rebuild.
    if (GameObject* object = root.gameObject()) {
        rebuildGraphics(*object, object->engine().services().get<CanvasRegistry>());
    }
}

void updateCanvases(World& world) {
    auto* registry = world.engine().services().find<CanvasRegistry>();
    if (!registry) return;
    // A copy: the calls that layout makes may ask for the canvases again.
    std::vector<Canvas*> roots = registry->rootsInHierarchyOrder();
    for (Canvas* canvas : roots) {
        canvas->refreshLayout();
        rebuildGraphics(*canvas->gameObject(), *registry);
    }
}

}  // namespace engine::ui
