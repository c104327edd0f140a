#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

namespace engine {

class Log;
class Scheduler;

// Owns every scene object and runs their components' life-cycle calls.
class World {
public:
    World(Scheduler& scheduler, Log& log);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GameObject* create(std::string name, Transform* parent = nullptr, bool rect = false);
    void destroy(Object* object);
    void destroyImmediate(Object* object);
    void dontDestroyOnLoad(GameObject* object);

    // The first active, living object of that name, in creation order.
    GameObject* find(std::string_view name) const;
    std::vector<GameObject*> rootObjects() const;
    size_t objectCount() const { return objects_.size() - freeSlots_; }

    // Frame loop phases.
    void fixedUpdate();
    void runStarts();
    void update();
    void lateUpdate();
    void onGUI();
    void renderObjects();
    void broadcastPause(bool paused);
    void broadcastQuit();
    // Runs the deferred destruction of this frame.
    void flushDestroyed();
    // Destroys, at once, every object that is not kept across loads.
    void unloadScene();
    // Destroys everything, at once.
    void destroyAll();

    Scheduler& scheduler() { return scheduler_; }
    Log& log() { return log_; }


private:
    friend class GameObject;
    friend class Behaviour;

    std::vector<Ref<Behaviour>> enabledBehaviours() const;
    void componentAdded(Component& component);
    void activated(Component& component);
    void deactivated(Component& component);
    void enabledChanged(Behaviour& behaviour);
    void enable(Behaviour& b);
    void disable(Behaviour& b);
    void collectSubtree(GameObject& root, std::vector<GameObject*>& out);
    void addRunning(Behaviour& b);
    void removeRunning(Behaviour& b);
    void removeFromPhase(Behaviour& b, FramePhase phase);
    void compactPhase(FramePhase phase);
    // Calls `fn(Behaviour&)` on every running behaviour that overrides the phase's call.
    template <class F>
    void runPhase(FramePhase phase, F&& fn);

    void markObject(GameObject& object);
    void markComponent(Component& component);
    void teardownObject(GameObject& object);
    void teardownComponent(Component& component);
    void release(GameObject& object);
    void compactObjects();

    template <class F>
    void guarded(Behaviour& b, F&& fn) {
        try {
            fn(b);
        } catch (const std::exception& e) {
            reportFailure(b, e.what());
        } catch (...) {
            reportFailure(b, "unknown exception");
        }
    }
    void reportFailure(const Component& c, const char* what);

    Scheduler& scheduler_;
    Log& log_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // in creation order; released slots are empty
    size_t freeSlots_ = 0;
    std::unordered_set<const GameObject*> released_;  // during one pass of flushDestroyed
    std::vector<Behaviour*> phases_[Behaviour::kPhases];
    bool phaseDirty_[Behaviour::kPhases] = {};
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<GameObject*> objectQueue_;
    std::vector<Component*> componentQueue_;
    int iterating_ = 0;
};

}  // namespace engine
