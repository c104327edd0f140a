/*
 * Finds the object that should get an event the current one let through, by repeating the raycast
 * at the pointer.
 */
#include "shell/ui/PassEvent.h"

#include <vector>

#include "engine/ui/EventSystem.h"

namespace GameLib::ui {

engine::GameObject* ObjectBelow(const engine::ui::PointerEventData& data) {
    engine::ui::EventSystem* system = engine::ui::EventSystem::current();
    if (!system) return nullptr;
    std::vector<engine::ui::RaycastResult> hits;
    system->raycastAll(data, hits);
    // Null when the pointer is over nothing; the first hit that has an object is then returned.
    const engine::GameObject* current = data.pointerCurrentRaycast.gameObject.get();
    for (const auto& hit : hits) {
        if (hit.gameObject.get() != current) return hit.gameObject.get();
    }
    return nullptr;
}

}  // namespace GameLib::ui
