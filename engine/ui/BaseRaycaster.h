#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {
class Camera;
class Engine;
}  // namespace engine

namespace engine::ui {

// Finds what lies under a pointer for the event system. Every enabled raycaster of an engine
// takes part in that engine's raycasts; the UI's is GraphicRaycaster, others may find scene
// objects.
class BaseRaycaster : public Behaviour {
public:
    ~BaseRaycaster() override;
    const char* typeName() const override { return "BaseRaycaster"; }

    // Appends the hits at the pointer's position, in no particular order.
    virtual void raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    // The camera whose view the hits are in; null for overlay canvases.
    virtual Camera* eventCamera() const { return nullptr; }
    // Between raycasters, the higher priorities come first: sort order, then render order.
    virtual int sortOrderPriority() const { return 0; }
    virtual int renderOrderPriority() const { return 0; }

    // The enabled raycasters of an engine, in the order they were enabled.
    static void raycastersOf(const Engine& engine, std::vector<BaseRaycaster*>& out);

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine::ui
