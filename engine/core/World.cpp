/*
 * Owns the game objects and takes their components from awakening through the frame calls to
 * destruction. An enabled behaviour waits in pendingStart_ until runStarts, then joins the
 * per-phase lists that runPhase walks. Destruction goes in steps: marking ends the frame calls,
 * teardown runs onDisable and onDestroy, release or detach takes the object or component out of
 * use, and reap frees the memory. Callbacks can change these lists while a loop is on them, so
 * removals leave null holes, targets are gathered first as Ref values, and flags are set before a
 * call and read again after it.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"

namespace engine {

World::World(Engine& engine, Scheduler& scheduler, Log& log)
    : engine_(engine), scheduler_(scheduler), log_(log) {}

World::~World() {
    // Done in the body, while the queues and phase lists that teardown works on still exist.
    destroyAll();
}

GameObject* World::create(std::string name, Transform* parent, bool rect) {
    CallScope scope(*this);
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), rect)));
    GameObject* object = objects_.back().get();
    // release finds the owning pointer through this index, so compactObjects must renumber it
    // whenever it moves an object.
    object->worldSlot_ = objects_.size() - 1;
    // Local values are kept, so the new object is placed relative to its parent. If the parent was
    // already released, setParent refuses and the object stays a root.
    if (parent) object->transform()->setParent(parent, false);
    return object;
}

GameObject* World::find(std::string_view name) const {
    for (const auto& o : objects_) {
        // Released objects leave null slots. Among equal names the earliest created wins, as
        // objects are appended and compaction keeps their order.
        if (o && o->alive() && o->activeInHierarchy() && o->name() == name) return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> World::rootObjects() const {
    std::vector<GameObject*> roots;
    forEachRoot([&roots](GameObject& root) { roots.push_back(&root); });
    return roots;
}

void World::dontDestroyOnLoad(GameObject* object) {
    if (!object || !object->alive()) return;
    if (object->transform()->parent()) {
        log_.warning("dontDestroyOnLoad only works for root objects: " + object->name());
        return;
    }
    // Read by unloadScene, and only on roots: descendants stay because their root does. destroyAll
    // ignores it.
    object->kept_ = true;
}

// ---- life-cycle bookkeeping ------------------------------------------------

void World::componentAdded(Component& component) {
    CallScope scope(*this);
    if (component.gameObject()->activeInHierarchy()) activated(component);
}

void World::activated(Component& c) {
    if (!c.alive()) return;
    if (!c.awoken_) {
        // Set before the call, so that an activation from inside awake does not awaken the
        // component a second time.
        c.awoken_ = true;
        guarded(c, [](Component& x) { x.awake(); });
    }
    auto* b = dynamic_cast<Behaviour*>(&c);
    // All conditions are read after awake, which may have destroyed or disabled the behaviour,
    // deactivated its object, or already enabled it through enabledChanged.
    if (b && b->alive() && b->enabled_ && !b->enabledCalled_ && c.gameObject()->activeInHierarchy())
        enable(*b);
}

void World::deactivated(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b) return;
    if (b->enabledCalled_) disable(*b);
    // Deactivating an object stops its routines for good; disabling a behaviour does not.
    scheduler_.stopAll(*b);
}

void World::enabledChanged(Behaviour& b) {
    CallScope scope(*this);
    // A behaviour not yet awoken needs nothing here, because activated reads enabled_ after awake.
    if (!b.alive() || !b.awoken_ || !b.gameObject()->activeInHierarchy()) return;
    // enabled_ is the wanted state and enabledCalled_ the one last reported to the behaviour.
    // Acting only where they differ keeps onEnable and onDisable paired when the same value is set
    // twice.
    if (b.enabled_ && !b.enabledCalled_) {
        enable(b);
    } else if (!b.enabled_ && b.enabledCalled_) {
        disable(b);
    }
}

void World::enable(Behaviour& b) {
    b.enabledCalled_ = true;
    guarded(b, [](Behaviour& x) { x.onEnable(); });
    // onEnable may have disabled the behaviour again. That nested disable has cleared the flag,
    // and queueing it now would start a disabled behaviour.
    if (!b.enabledCalled_ || !b.alive()) return;
    if (b.started_) {
        addRunning(b);
    } else {
        // If onEnable turns the behaviour off and on again, the nested enable has queued it too.
        // The double entry does no harm, as runStarts skips a behaviour whose started_ is set.
        pendingStart_.emplace_back(&b);
    }
}

void World::disable(Behaviour& b) {
    // The flag and the lists are settled before the call, so that an onDisable which enables the
    // behaviour again is not undone afterwards.
    b.enabledCalled_ = false;
    removeRunning(b);
    guarded(b, [](Behaviour& x) { x.onDisable(); });
}

void World::addRunning(Behaviour& b) {
    if (b.running_) return;
    b.running_ = true;
    for (size_t p = 0; p < Behaviour::kPhases; ++p) {
        if (b.skips(static_cast<FramePhase>(p))) continue;
        // The slot lets removeFromPhase clear the entry without a search.
        b.runSlot_[p] = static_cast<int>(phases_[p].size());
        phases_[p].push_back(&b);
    }
}

void World::removeRunning(Behaviour& b) {
    if (!b.running_) return;
    b.running_ = false;
    for (size_t p = 0; p < Behaviour::kPhases; ++p) removeFromPhase(b, static_cast<FramePhase>(p));
}

// Leaves a hole, filled at the next compaction: the list may be iterating.
void World::removeFromPhase(Behaviour& b, FramePhase phase) {
    const auto p = static_cast<size_t>(phase);
    // The behaviour skipped this phase or has left it already.
    if (b.runSlot_[p] == Behaviour::kNoSlot) return;
    phases_[p][static_cast<size_t>(b.runSlot_[p])] = nullptr;
    b.runSlot_[p] = Behaviour::kNoSlot;
    phaseDirty_[p] = true;
}

void World::compactPhase(FramePhase phase) {
    const auto p = static_cast<size_t>(phase);
    // iterating_ counts the passes of all phases, nested ones included. Moving entries under a
    // pass would make its index skip behaviours.
    if (!phaseDirty_[p] || iterating_ > 0) return;
    auto& list = phases_[p];
    size_t out = 0;
    for (Behaviour* b : list) {
        if (!b) continue;
        // Order is kept and slots are renumbered: A, null, C becomes A, C, and the slot of C goes
        // from 2 to 1.
        b->runSlot_[p] = static_cast<int>(out);
        list[out++] = b;
    }
    list.resize(out);
    phaseDirty_[p] = false;
}

template <class F>
void World::runPhase(FramePhase phase, F&& fn) {
    CallScope scope(*this);
    compactPhase(phase);
    const auto& list = phases_[static_cast<size_t>(phase)];
    ++iterating_;
    // Behaviours added during the pass wait for the next frame.
    const size_t n = list.size();
    // Walks by index because a behaviour added during a call may make the vector reallocate, which
    // would invalidate iterators.
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (!b) continue;
        guarded(*b, fn);
        // Asked again after each call, so a behaviour that now skips this phase leaves this list
        // only. If the call destroyed it, its slot is already cleared and the removal does
        // nothing.
        if (b->skips(phase)) removeFromPhase(*b, phase);
    }
    --iterating_;
}

std::string World::describe(const Component& c) {
    std::string where = c.gameObject() ? c.gameObject()->name() : std::string("?");
    return std::string(c.typeName()) + " on \"" + where + "\"";
}

// ---- frame phases ----------------------------------------------------------

void World::fixedUpdate() {
    runPhase(FramePhase::Fixed, [](Behaviour& b) { b.fixedUpdate(); });
}

void World::runStarts() {
    CallScope scope(*this);
    std::vector<Ref<Behaviour>> batch;
    // Behaviours enabled by the start calls below go into the emptied list and wait for the next
    // runStarts.
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
        Behaviour* b = ref.get();
        // One disabled before its start loses its entry here. Since started_ is still false,
        // enabling it later queues it again.
        if (!b || b->started_ || !b->enabledCalled_) continue;
        // Set first: if start turns the behaviour off and on, enable sees it as started and adds
        // it to the phases directly. The running_ check in addRunning then stops a second entry.
        b->started_ = true;
        guarded(*b, [](Behaviour& x) { x.start(); });
        if (b->alive() && b->enabledCalled_) addRunning(*b);
    }
}

void World::update() {
    runPhase(FramePhase::Update, [](Behaviour& b) { b.update(); });
}

void World::lateUpdate() {
    runPhase(FramePhase::Late, [](Behaviour& b) { b.lateUpdate(); });
}

void World::onGUI() {
    runPhase(FramePhase::Gui, [](Behaviour& b) { b.onGUI(); });
}

void World::renderObjects() {
    runPhase(FramePhase::RenderObject, [](Behaviour& b) { b.onRenderObject(); });
}

// Every behaviour that is active and enabled; the calls may change that set.
std::vector<Ref<Behaviour>> World::enabledBehaviours() const {
    std::vector<Ref<Behaviour>> targets;
    for (const auto& o : objects_) {
        if (!o) continue;
        for (const auto& c : o->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            // Having been told onEnable is enough; a behaviour still waiting for its start is
            // included.
            if (b && b->alive() && b->enabledCalled_) targets.emplace_back(b);
        }
    }
    return targets;
}

void World::broadcastPause(bool paused) {
    CallScope scope(*this);
    for (auto& ref : enabledBehaviours()) {
        // The Ref is asked right before the call, as an earlier handler may have destroyed this
        // target. One that was merely disabled meanwhile is still called.
        if (Behaviour* b = ref.get()) guarded(*b, [paused](Behaviour& x) { x.onApplicationPause(paused); });
    }
}

void World::broadcastQuit() {
    CallScope scope(*this);
    for (auto& ref : enabledBehaviours()) {
        if (Behaviour* b = ref.get()) guarded(*b, [](Behaviour& x) { x.onApplicationQuit(); });
    }
}

template <class F>
void World::sendToBehaviours(GameObject& object, F&& fn) {
    CallScope scope(*this);
    if (!object.alive()) return;
    // The calls may add, remove or destroy components of the object, so the targets are taken
    // first: in place for the usual few (these calls come every frame), on the heap beyond.
    constexpr size_t kInPlace = 8;
    std::array<Ref<Behaviour>, kInPlace> near;
    std::vector<Ref<Behaviour>> far;
    size_t count = 0;
    for (const auto& c : object.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->alive() || !b->enabledCalled_) continue;
        if (count < kInPlace) {
            near[count] = Ref<Behaviour>(b);
        } else {
            far.emplace_back(b);
        }
        ++count;
    }
    for (size_t i = 0; i < count; ++i) {
        // With 10 targets, 0 to 7 come from near, and 8 and 9 from far[0] and far[1].
        Behaviour* b = i < kInPlace ? near[i].get() : far[i - kInPlace].get();
        // An earlier call may have destroyed or disabled this target.
        if (!b || !b->enabledCalled_) continue;
        guarded(*b, fn);
    }
}

void World::sendToObject(GameObject& object, ObjectCall call) {
    sendToBehaviours(object, [call](Behaviour& x) {
        switch (call) {
            case ObjectCall::BecameVisible:
                x.onBecameVisible();
                break;
            case ObjectCall::BecameInvisible:
                x.onBecameInvisible();
                break;
            case ObjectCall::PreRender:
                x.onPreRender();
                break;
            case ObjectCall::PostRender:
                x.onPostRender();
                break;
        }
    });
}

void World::sendCollision(GameObject& object, ContactCall call, const Collision& collision) {
    sendToBehaviours(object, [call, &collision](Behaviour& x) {
        switch (call) {
            case ContactCall::Enter:
                x.onCollisionEnter(collision);
                break;
            case ContactCall::Stay:
                x.onCollisionStay(collision);
                break;
            case ContactCall::Exit:
                x.onCollisionExit(collision);
                break;
        }
    });
}

void World::sendTrigger(GameObject& object, ContactCall call, Component* other) {
    // The other collider may go during an earlier behaviour's call: each call sees it as it is then.
    Ref<Component> ref(other);
    sendToBehaviours(object, [call, &ref](Behaviour& x) {
        switch (call) {
            case ContactCall::Enter:
                x.onTriggerEnter(ref.get());
                break;
            case ContactCall::Stay:
                x.onTriggerStay(ref.get());
                break;
            case ContactCall::Exit:
                x.onTriggerExit(ref.get());
                break;
        }
    });
}

void World::sendControllerHit(GameObject& object, const ControllerColliderHit& hit) {
    sendToBehaviours(object, [&hit](Behaviour& x) { x.onControllerColliderHit(hit); });
}

// ---- destruction -----------------------------------------------------------

void World::destroy(Object* object) {
    // A null object fails both casts and is ignored.
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroyQueued_) return;
        // Marking takes effect at once and ends the frame calls, while onDisable and onDestroy
        // wait for flushDestroyed.
        markObject(*go);
        objectQueue_.push_back(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->destroyQueued_) return;
        // The walks over a subtree reach the children through transform(), so an object has to
        // keep its transform as long as it exists.
        if (dynamic_cast<Transform*>(c)) {
            log_.error("Destroying a transform is not allowed; destroy its scene object instead");
            return;
        }
        markComponent(*c);
        componentQueue_.push_back(c);
    }
}

void World::destroyImmediate(Object* object) {
    CallScope scope(*this);
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->released_) return;
        // An object already queued by destroy is marked, so it is only taken off the queue and
        // torn down now.
        if (!go->destroyQueued_) markObject(*go);
        std::erase(objectQueue_, go);
        teardownObject(*go);
        release(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        // Being queued does not stop an immediate destruction; being detached does, since teardown
        // has then been done.
        if (dynamic_cast<Transform*>(c) || c->detached_ || c->gameObject()->released_) return;
        if (!c->destroyQueued_) markComponent(*c);
        std::erase(componentQueue_, c);
        teardownComponent(*c);
        detach(*c);
    }
}

void World::markComponent(Component& c) {
    c.destroyQueued_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        // enabledCalled_ stays as it is, which tells teardownComponent that onDisable is still
        // owed.
        removeRunning(*b);
        scheduler_.stopAll(*b);
        scheduler_.cancelInvoke(*b, nullptr);
    }
    c.markDestroyed();
}

void World::markObject(GameObject& go) {
    if (go.destroyQueued_) return;
    go.destroyQueued_ = true;
    for (auto& c : go.components_) {
        // Components destroyed singly before were marked then.
        if (!c->destroyQueued_) markComponent(*c);
    }
    for (Transform* child : go.transform()->children()) markObject(*child->gameObject());
    go.markDestroyed();
}

void World::collectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    // Parents come before their children: a root with children A and C, where A holds B, gives
    // root, A, B, C. Teardown calls follow this order.
    out.push_back(&root);
    for (Transform* child : root.transform()->children()) collectSubtree(*child->gameObject(), out);
}

void World::teardownComponent(Component& c) {
    if (auto* b = dynamic_cast<Behaviour*>(&c); b && b->enabledCalled_) {
        // Each flag is cleared before its call, so a nested or repeated teardown does not call
        // again. A component that was never awoken gets no onDestroy.
        b->enabledCalled_ = false;
        guarded(*b, [](Behaviour& x) { x.onDisable(); });
    }
    if (c.awoken_) {
        c.awoken_ = false;
        guarded(c, [](Component& x) { x.onDestroy(); });
    }
}

void World::teardownObject(GameObject& root) {
    std::vector<GameObject*> subtree;
    collectSubtree(root, subtree);
    // All disable calls of the subtree come before its destroy calls.
    for (GameObject* go : subtree) {
        // Index and size are read anew each round because onDisable may add components to this
        // list.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(go->components_[i].get());
            if (b && b->enabledCalled_) {
                b->enabledCalled_ = false;
                guarded(*b, [](Behaviour& x) { x.onDisable(); });
            }
        }
    }
    for (GameObject* go : subtree) {
        // Handles onDisable as well, for behaviours that were enabled after the loop above had
        // passed them.
        for (size_t i = 0; i < go->components_.size(); ++i) teardownComponent(*go->components_[i]);
    }
}

// Takes the subtree out of the world. Its memory goes to the graveyard: calls under way may
// still be inside it.
void World::release(GameObject& root) {
    if (root.released_) return;  // a destroy call of its own released it already
    std::vector<GameObject*> subtree;
    // Collected again after teardown, whose calls may have added or moved children.
    collectSubtree(root, subtree);
    // Only the link above the root is cut, so that the surviving parent keeps no pointer to freed
    // memory; links inside the subtree go with it.
    root.transform()->detachFromParent();
    std::unordered_set<GameObject*> doomed(subtree.begin(), subtree.end());
    // Entries left in the queues would point to memory that reap frees.
    std::erase_if(componentQueue_, [&](Component* c) { return doomed.count(c->gameObject()) != 0; });
    std::erase_if(objectQueue_, [&](GameObject* g) { return doomed.count(g) != 0; });
    for (GameObject* go : subtree) {
        go->released_ = true;
        graveyard_.push_back(std::move(objects_[go->worldSlot_]));
    }
    // With 10 slots, 5 empty ones leave the list as it is, since 10 > 10 fails, and 6 compact it.
    freeSlots_ += subtree.size();
    // Slots are emptied, not erased, so a release costs the size of its subtree;
    // the list is compacted once half of it is empty.
    if (freeSlots_ * 2 > objects_.size()) compactObjects();
}

// The component stays in its object's list, dead, until the outermost call ends: loops over
// that list may be under way.
void World::detach(Component& c) {
    c.detached_ = true;
    detached_.push_back(&c);
}

void World::reap() {
    // Destructors run at depth one, so anything they destroy is reaped by this loop too.
    ++callDepth_;
    while (hasDead()) {
        std::vector<std::unique_ptr<Object>> dead;
        // Swapped out first, so that whatever the destructors release lands in an empty list for
        // the next round.
        dead.swap(graveyard_);
        std::vector<Component*> components;
        components.swap(detached_);
        // Before the objects go: a detached component of a released object goes with it.
        for (Component* c : components) {
            GameObject* owner = c->gameObject();
            // The owner can still be read here, because its memory is held in dead until the clear
            // below.
            if (owner->released_) continue;
            auto& list = owner->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it == list.end()) continue;
            // Moved out before the erase, so the destructor runs at the clear, when no component
            // list is being changed.
            dead.push_back(std::move(*it));
            list.erase(it);
        }
        dead.clear();
    }
    --callDepth_;
}

void World::compactObjects() {
    size_t out = 0;
    for (auto& o : objects_) {
        if (!o) continue;
        // Renumbered before the move, which can leave o null.
        o->worldSlot_ = out;
        // The write position never passes the read position. Before the first hole an object is
        // moved onto itself, which unique_ptr survives.
        objects_[out++] = std::move(o);
    }
    objects_.resize(out);
    freeSlots_ = 0;
}

void World::flushDestroyed() {
    CallScope scope(*this);
    // Destroy calls may destroy more; keep going until nothing is left.
    while (!componentQueue_.empty() || !objectQueue_.empty()) {
        std::vector<Component*> components;
        // A destroy call made from a teardown goes into the fresh queues, and the outer loop runs
        // until these are empty.
        components.swap(componentQueue_);
        for (Component* c : components) {
            GameObject* owner = c->gameObject();
            if (owner->destroyQueued_ || c->detached_) continue;  // goes with its object, or went at once
            teardownComponent(*c);
            detach(*c);
        }
        std::vector<GameObject*> objects;
        objects.swap(objectQueue_);
        for (GameObject* go : objects) {
            // A parent destroyed in the same frame has taken this one with it; the memory is
            // still there to ask.
            if (go->released_) continue;
            teardownObject(*go);
            release(*go);
        }
    }
}

void World::unloadScene() {
    CallScope scope(*this);
    flushDestroyed();
    // The roots are copied first. One that an earlier root's calls have destroyed is turned away
    // by the released_ check in destroyImmediate, and roots created meanwhile are not in the copy
    // and stay.
    for (GameObject* root : rootObjects()) {
        if (!root->kept_) destroyImmediate(root);
    }
}

void World::destroyAll() {
    CallScope scope(*this);
    flushDestroyed();
    // Destroy calls may make new objects; go on until none is left.
    for (auto roots = rootObjects(); !roots.empty(); roots = rootObjects()) {
        // Roots go in reverse of their listed order, kept ones included.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) destroyImmediate(*it);
    }
    pendingStart_.clear();
    // Destroyed behaviours have left null holes in these lists.
    for (auto& list : phases_) list.clear();
}

}  // namespace engine
