#include "engine/ui/CanvasUpdate.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

namespace {

bool visible(const GameObject& object) {
    return object.alive() && object.activeInHierarchy();
}

void rebuildGraphics(const GameObject& object) {
    if (!visible(object)) return;
    if (auto* nested = object.getComponent<Canvas>(); nested && !nested->enabled()) return;
    for (const auto& component : object.components()) {
        auto* graphic = GameObject::as<Graphic>(component.get());
        if (graphic && graphic->alive() && graphic->enabled()) graphic->rebuildIfDirty();
    }
    for (Transform* child : object.transform()->children()) rebuildGraphics(*child->gameObject());
}

void updateBelow(const GameObject& object) {
    if (!visible(object)) return;
    if (Canvas* canvas = object.getComponent<Canvas>()) {
        if (!canvas->enabled()) return;
        canvas->refreshLayout();
        rebuildGraphics(object);
        return;
    }
    for (Transform* child : object.transform()->children()) updateBelow(*child->gameObject());
}

}  // namespace

void updateCanvas(Canvas& root, int screenWidth, int screenHeight) {
    root.refreshLayout(screenWidth, screenHeight);
    if (root.gameObject()) rebuildGraphics(*root.gameObject());
}

void updateCanvases(World& world) {
    for (GameObject* root : world.rootObjects()) updateBelow(*root);
}

}  // namespace engine::ui
