/*
 * Finds each camera through the raycaster kept in the current or the press hit, and returns null
 * where that hit has none.
 */
#include "engine/ui/PointerEventData.h"

#include "engine/ui/BaseRaycaster.h"

namespace engine::ui {

Camera* PointerEventData::enterEventCamera() const {
    const BaseRaycaster* m = pointerCurrentRaycast.module.get();
    return m ? m->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    const BaseRaycaster* m = pointerPressRaycast.module.get();
    return m ? m->eventCamera() : nullptr;
}

}  // namespace engine::ui
