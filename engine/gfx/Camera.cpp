#include "engine/gfx/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

void Camera::setDepth(float depth) {
    if (depth == depth_) return;
    depth_ = depth;
    if (registered_) engine().cameras().markDirty();
}

void Camera::onEnable() {
    engine().cameras().add(*this);
    registered_ = true;
}

void Camera::onDisable() {
    engine().cameras().remove(*this);
    registered_ = false;
}

std::vector<Camera*> Camera::allCameras() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return {};
    return engine->cameras().ordered();
}

Camera* Camera::main() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return nullptr;
    for (Camera* c : engine->cameras().ordered()) {
        if (c->gameObject()->compareTag("MainCamera")) return c;
    }
    return nullptr;
}

}  // namespace engine
