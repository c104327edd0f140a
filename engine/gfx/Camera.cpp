#include "engine/gfx/Camera.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cameras;
    Engine* engine = Engine::currentOrNull();
    if (!engine) return cameras;
    for (GameObject* root : engine->world().rootObjects()) {
        for (Camera* c : root->getComponentsInChildren<Camera>()) {
            if (c->isActiveAndEnabled()) cameras.push_back(c);
        }
    }
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cameras;
}

Camera* Camera::main() {
    for (Camera* c : allCameras()) {
        if (c->gameObject()->compareTag("MainCamera")) return c;
    }
    return nullptr;
}

}  // namespace engine
