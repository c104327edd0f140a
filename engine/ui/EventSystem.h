#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {
class Engine;
}

namespace engine::ui {

class BaseRaycaster;
class PointerInputModule;

// Turns the engine's input into pointer events on UI objects, once a frame.
//
// Put one on a scene object; the one enabled last is its engine's current event system. Every
// frame its pointer input module reads the mouse and the touches from the engine's input, finds
// what lies under each pointer with raycastAll, and sends enter, exit, down, up, click, drag and
// scroll events to the first handler up the hierarchy of the object hit.
class EventSystem : public Behaviour {
public:
    EventSystem();
    ~EventSystem() override;
    const char* typeName() const override { return "EventSystem"; }

    // The current event system of an engine (of the current engine), or nullptr.
    static EventSystem* current(const Engine& engine);
    static EventSystem* current();

    // How far, in pixels, a pressed pointer moves before a drag begins.
    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void setPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels < 0 ? 0 : pixels; }

    // Everything under the pointer's position in all enabled raycasters of this engine, topmost
    // first, each result's index set to its place.
    void raycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;

    // Whether the pointer (the mouse by default) is over a UI object now.
    bool isPointerOverGameObject(int pointerId = PointerEventData::kMouseLeftId) const;

    PointerInputModule& inputModule() { return *module_; }

    // Sorts hits topmost first: by event camera depth, raycaster priorities, sorting order, depth
    // inside the canvas, distance, then the order they were found in. The hits of a single
    // raycaster keep that raycaster's order.
    static void sortResults(std::vector<RaycastResult>& results);

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    int pixelDragThreshold_ = 10;
    mutable std::vector<BaseRaycaster*> raycasters_;  // reused between raycasts
    std::unique_ptr<PointerInputModule> module_;
};

}  // namespace engine::ui
