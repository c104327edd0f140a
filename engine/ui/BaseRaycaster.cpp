/*
 * Keeps one list of enabled raycasters for the whole process, in enabling order, and filters it by
 * engine on request.
 */
#include "engine/ui/BaseRaycaster.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine::ui {

namespace {

// Main thread only, as all UI.
std::vector<BaseRaycaster*>& enabledRaycasters() {
    static std::vector<BaseRaycaster*> all;
    return all;
}

}  // namespace

void BaseRaycaster::raycastersOf(const Engine& engine, std::vector<BaseRaycaster*>& out) {
    out.clear();
    for (BaseRaycaster* r : enabledRaycasters()) {
        // Raycasters without a game object are skipped before their engine is asked for.
        if (r->gameObject() && &r->engine() == &engine) out.push_back(r);
    }
}

BaseRaycaster::~BaseRaycaster() {
    // Prevents a dangling pointer; erasing an absent entry does nothing.
    std::erase(enabledRaycasters(), this);
}

void BaseRaycaster::onEnable() {
    auto& all = enabledRaycasters();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void BaseRaycaster::onDisable() {
    std::erase(enabledRaycasters(), this);
}

}  // namespace engine::ui
