/*
 * Finds a camera's pipeline settings on its object, adding them at the first request so later
 * calls get the same component.
 */
#include "engine/pipeline/AdditionalCameraData.h"

#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"

namespace engine {

AdditionalCameraData* AdditionalCameraData::of(Camera& camera) {
    GameObject* object = camera.gameObject();
    if (auto* data = object->getComponent<AdditionalCameraData>()) return data;
    return object->addComponent<AdditionalCameraData>();
}

}  // namespace engine
