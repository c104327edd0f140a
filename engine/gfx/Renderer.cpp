#include "engine/gfx/Renderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Frustum.h"

namespace engine {

// A renderer whose object never ran its disable call (the engine went first) leaves no trace.
Renderer::~Renderer() {
    if (registered_ && gameObject()) std::erase(engine().renderers(), this);
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
    } else {
        materials_.front() = std::move(material);
    }
}

Bounds Renderer::bounds() const {
    return transformBounds(localBounds(), transform()->localToWorldMatrix());
}

void Renderer::onEnable() {
    if (registered_) return;
    engine().renderers().push_back(this);
    registered_ = true;
}

// A renderer that stops drawing is no longer seen; its object hears of it unless it is going.
void Renderer::onDisable() {
    if (registered_) std::erase(engine().renderers(), this);
    registered_ = false;
    seen_ = false;
    if (!visible_) return;
    visible_ = false;
    GameObject* object = gameObject();
    if (object && object->alive()) object->world().sendToObject(*object, ObjectCall::BecameInvisible);
}

}  // namespace engine
