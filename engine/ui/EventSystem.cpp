/*
 * Tracks the enabled event systems of all engines in one shared list and lets only the latest
 * enabled one of an engine run its pointer input module. For a pointer position it gathers the
 * hits of the engine's active raycasters and merges them into one list, topmost first.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/PointerInputModule.h"

namespace engine::ui {

namespace {

// Enabled event systems, the latest last. Main thread only, as all UI.
std::vector<EventSystem*>& enabledSystems() {
    static std::vector<EventSystem*> all;
    return all;
}

struct Priority {
    const BaseRaycaster* module;
    const Camera* camera;
    int sortOrder;
    int renderOrder;
};

}  // namespace

EventSystem::EventSystem() : module_(std::make_unique<PointerInputModule>(*this)) {}

EventSystem::~EventSystem() {
    // Covers a system destroyed without a disable call; erasing one that is not listed does
    // nothing.
    std::erase(enabledSystems(), this);
}

EventSystem* EventSystem::current(const Engine& engine) {
    auto& all = enabledSystems();
    // Walks from the back, so the first match is the engine's latest enabled system; those of
    // other engines are passed over.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->gameObject() && &(*it)->engine() == &engine) return *it;
    }
    return nullptr;
}

EventSystem* EventSystem::current() {
    Engine* engine = Engine::currentOrNull();
    return engine ? current(*engine) : nullptr;
}

void EventSystem::onEnable() {
    auto& all = enabledSystems();
    // Taking out an old entry first keeps the list free of duplicates and moves a system enabled
    // again to the end.
    std::erase(all, this);
    all.push_back(this);
}

void EventSystem::onDisable() {
    // Leaves the list before the pointers are released, so a call to current() made during the
    // release no longer finds this system.
    std::erase(enabledSystems(), this);
    module_->releaseAll();
}

void EventSystem::update() {
    if (current(engine()) != this) return;  // only the current one reads the input
    module_->process();
}

void EventSystem::raycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
    results.clear();
    if (!gameObject()) return;
    BaseRaycaster::raycastersOf(engine(), raycasters_);
    for (BaseRaycaster* raycaster : raycasters_) {
        if (raycaster->isActiveAndEnabled()) raycaster->raycast(eventData, results);
    }
    sortResults(results);
}

void EventSystem::sortResults(std::vector<RaycastResult>& results) {
    // The order found serves as the last tie-break, and is already the final place when the early
    // return below is taken.
    for (size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
    // One raycaster's hits come sorted already: only hits of several need the priorities.
    bool mixed = false;
    // With no hits the loop body never runs, so front() is not called on an empty vector.
    for (const auto& r : results) mixed = mixed || r.module != results.front().module;
    if (!mixed) return;
    std::vector<Priority> priorities;
    auto priorityOf = [&](const RaycastResult& r) -> const Priority& {
        const BaseRaycaster* m = r.module.get();
        for (const auto& p : priorities) {
            if (p.module == m) return p;
        }
        priorities.push_back(
            m ? Priority{m, m->eventCamera(), m->sortOrderPriority(), m->renderOrderPriority()}
              : Priority{nullptr, nullptr, 0, 0});
        return priorities.back();
    };
    // Looks up every module before sorting. The comparison holds two references into the
    // priorities vector at once, and an insertion at that point could reallocate it and leave the
    // first one dangling.
    for (const auto& r : results) priorityOf(r);
    std::stable_sort(results.begin(), results.end(), [&](const RaycastResult& a, const RaycastResult& b) {
        if (a.module != b.module) {
            const Priority& pa = priorityOf(a);
            const Priority& pb = priorityOf(b);
            // Camera depth counts only when both raycasters have a camera; otherwise their own
            // priorities decide, so a sort order of 5 goes before 2.
            if (pa.camera && pb.camera && pa.camera->depth() != pb.camera->depth()) {
                return pa.camera->depth() > pb.camera->depth();
            }
            if (pa.sortOrder != pb.sortOrder) return pa.sortOrder > pb.sortOrder;
            if (pa.renderOrder != pb.renderOrder) return pa.renderOrder > pb.renderOrder;
        }
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        // GraphicRaycaster numbers its hits from their count down to 1, so the larger depth is the
        // one on top.
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.index < b.index;
    });
    // Renumbers by final place: a hit found third but sorted first changes from index 2 to 0.
    for (size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

bool EventSystem::isPointerOverGameObject(int pointerId) const {
    const PointerEventData* data = module_->pointerData(pointerId);
    // A pointer the module has no data for counts as over nothing.
    return data && data->pointerEnter;
}

}  // namespace engine::ui
