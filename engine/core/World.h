#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"

namespace engine {

class Engine;
class Log;
class Scheduler;

// The calls that rendering sends to the behaviours of one object.
enum class ObjectCall { BecameVisible, BecameInvisible, PreRender, PostRender };
// The three moments of a contact, for collisions and triggers alike.
enum class ContactCall { Enter, Stay, Exit };

// Owns every scene object and runs their components' life-cycle calls.
//
// Objects and components destroyed at once (destroyImmediate) get their calls at once and
// read as absent at once, but their memory lives until the outermost engine call that is under
// way returns: the behaviour that destroyed itself and the engine loop that called it are
// still on the stack.
class World {
public:
    // Held by every entry point that may call into behaviours (and by the engine for a whole
    // frame). When the outermost one ends, the memory of what was destroyed meanwhile goes.
    class CallScope {
    public:
        explicit CallScope(World& world) : world_(world) { ++world_.callDepth_; }
        ~CallScope() {
            if (--world_.callDepth_ == 0 && world_.hasDead()) world_.reap();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        World& world_;
    };

    World(Engine& engine, Scheduler& scheduler, Log& log);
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
    // The same roots, one by one and without a list: for walks that run every frame. `visit`
    // must not make or destroy objects; walks that may should take rootObjects().
    template <class F>
    void forEachRoot(F&& visit) const {
        for (const auto& o : objects_) {
            if (o && o->alive() && !o->transform()->parent()) visit(*o);
        }
    }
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
    // Sends `call` to every enabled behaviour of `object`, each through the guard.
    void sendToObject(GameObject& object, ObjectCall call);
    // The contact calls, sent by the simulation to every enabled behaviour of `object`, each
    // through the guard. A trigger call names the other collider (nullptr once it is gone).
    void sendCollision(GameObject& object, ContactCall call, const Collision& collision);
    void sendTrigger(GameObject& object, ContactCall call, Component* other);
    void sendControllerHit(GameObject& object, const ControllerColliderHit& hit);
    // Runs the deferred destruction of this frame.
    void flushDestroyed();
    // Destroys, at once, every object that is not kept across loads.
    void unloadScene();
    // Destroys everything, at once.
    void destroyAll();

    Engine& engine() const { return engine_; }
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
    // Calls `fn(Behaviour&)` on the behaviours of `object` enabled when the call starts.
    template <class F>
    void sendToBehaviours(GameObject& object, F&& fn);

    void markObject(GameObject& object);
    void markComponent(Component& component);
    void teardownObject(GameObject& object);
    void teardownComponent(Component& component);
    void release(GameObject& object);
    void detach(Component& component);
    void compactObjects();
    bool hasDead() const { return !graveyard_.empty() || !detached_.empty(); }
    void reap();

    // Calls into a component through the engine's one guard, naming it in the report.
    template <class C, class F>
    void guarded(C& c, F&& fn) {
        guardedCall(
            log_, [&c] { return describe(c); }, [&] { fn(c); });
    }
    static std::string describe(const Component& c);

    Engine& engine_;
    Scheduler& scheduler_;
    Log& log_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // in creation order; released slots are empty
    size_t freeSlots_ = 0;
    int callDepth_ = 0;
    std::vector<std::unique_ptr<Object>> graveyard_;  // released objects, kept until the outermost call ends
    std::vector<Component*> detached_;                // destroyed components still in their object's list
    std::vector<Behaviour*> phases_[Behaviour::kPhases];
    bool phaseDirty_[Behaviour::kPhases] = {};
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<GameObject*> objectQueue_;
    std::vector<Component*> componentQueue_;
    int iterating_ = 0;
};

}  // namespace engine
