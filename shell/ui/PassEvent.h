#pragma once

#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/PointerEventData.h"

namespace engine {
class GameObject;
}

namespace GameLib::ui {

// The first object under the pointer of `data`, in the current event system's raycast of every
// raycaster (topmost first), that is not the pointer's current object; nullptr when there is none.
engine::GameObject* ObjectBelow(const engine::ui::PointerEventData& data);

// Hands an event that the current object let through to the first object below it: `function`
// runs with `data` on the handlers of that one object, not on its parents.
template <class Handler>
void PassEvent(engine::ui::PointerEventData& data,
               engine::ui::ExecuteEvents::EventFunction<Handler> function) {
    if (engine::GameObject* below = ObjectBelow(data)) {
        engine::ui::ExecuteEvents::execute<Handler>(below, data, function);
    }
}

}  // namespace GameLib::ui
