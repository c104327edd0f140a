/*
 * Enters each graphic in one shared list at construction and takes it out at destruction, so the
 * list holds no pointer to a destroyed graphic.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {

std::vector<Graphic*>& registry() {
    static std::vector<Graphic*> all;
    return all;
}

}  // namespace

Graphic::Graphic() {
    claimKind(ComponentKind::Graphic);
    registry().push_back(this);
}

Graphic::~Graphic() {
    auto& all = registry();
    // Swap-remove: the order means nothing.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == this) {
            // Removing B from A, B, C copies C over B and drops the last slot, leaving A, C.
            all[i] = all.back();
            all.pop_back();
            break;
        }
    }
}

const std::vector<Graphic*>& Graphic::allGraphics() {
    return registry();
}

RectTransform* Graphic::rectTransform() const {
    return gameObject() ? gameObject()->rectTransform() : nullptr;
}

Canvas* Graphic::canvas() const {
    return gameObject() ? gameObject()->getComponentInParent<Canvas>() : nullptr;
}

}  // namespace engine::ui
