/*
 * Connects an object's components and subtree to its world: creation, search and destruction are
 * forwarded there, while active state and messages are worked out here. An activity change starts
 * in setActive() or hierarchyChanged(), is recomputed from the parent's state, and reaches the
 * world component by component before going down to the children. Calls that can run behaviour
 * code hold a World::CallScope, so objects destroyed meanwhile keep their memory until the
 * outermost call ends.
 */
#include "engine/core/GameObject.h"

#include <stdexcept>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Guard.h"
#include "engine/core/RectTransform.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name, bool rect) : world_(world) {
    setName(std::move(name));
    std::unique_ptr<Transform> t = rect ? std::make_unique<RectTransform>() : std::make_unique<Transform>();
    t->gameObject_ = this;
    // The transform bypasses attach(), so it is marked as awoken here and componentAdded() is not
    // called for it.
    t->awoken_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::create(std::string name, Transform* parent) {
    return Engine::current().world().create(std::move(name), parent, false);
}

GameObject* GameObject::createUI(std::string name, Transform* parent) {
    return Engine::current().world().create(std::move(name), parent, true);
}

GameObject* GameObject::find(std::string_view name) {
    return Engine::current().world().find(name);
}

namespace {
// The world an object lives in; nullptr for objects outside any world (assets).
World* worldOf(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) return &go->world();
    if (auto* c = dynamic_cast<Component*>(object); c && c->gameObject()) return &c->gameObject()->world();
    return nullptr;
}
}  // namespace

// Does nothing for null or for a component not yet attached, since worldOf() finds no world for
// either.
void GameObject::destroy(Object* object) {
    if (World* world = worldOf(object)) world->destroy(object);
}

void GameObject::destroyImmediate(Object* object) {
    if (World* world = worldOf(object)) world->destroyImmediate(object);
}

void GameObject::dontDestroyOnLoad(GameObject* object) {
    if (object) object->world().dontDestroyOnLoad(object);
}

Engine& GameObject::engine() const {
    return world_.engine();
}

Engine& Component::engine() const {
    if (!gameObject_) throw std::logic_error("component is not attached to a scene object");
    return gameObject_->engine();
}

RectTransform* GameObject::rectTransform() const {
    return as<RectTransform>(transform_);
}

// Only the root's flag counts, so a child's answer changes when it moves under another root.
bool GameObject::keptAcrossLoads() const {
    const Transform* t = transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject()->kept_;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    World::CallScope scope(world_);
    activeSelf_ = active;
    updateActiveInHierarchy();
}

void GameObject::hierarchyChanged() {
    World::CallScope scope(world_);
    if (RectTransform* rt = rectTransform()) rt->setLayoutDirty();  // its parent's rectangle is another
    updateActiveInHierarchy();
}

void GameObject::updateActiveInHierarchy() {
    if (destroyQueued_) return;
    Transform* parent = transform_->parent();
    bool now = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    // Stops the walk where nothing changes: switching on a child of an inactive parent gives true
    // && false, so no calls run and its subtree is left alone.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (RectTransform* rt = rectTransform(); rt && now) rt->setLayoutDirty();
    // Index loop: awake calls may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        if (activeInHierarchy_ != now) return;  // a call flipped it back
        if (now) {
            world_.activated(*components_[i]);
        } else {
            world_.deactivated(*components_[i]);
        }
    }
    // A copy, because the calls made below may reparent or add children.
    auto children = transform_->children();
    for (Transform* child : children) child->gameObject()->updateActiveInHierarchy();
}

void GameObject::attach(std::unique_ptr<Component> component) {
    World::CallScope scope(world_);
    Component& c = *component;
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    // An object already waiting for destruction still takes the component, but it is marked to go
    // as well instead of being started.
    if (destroyQueued_) {
        world_.markComponent(c);
    } else {
        world_.componentAdded(c);
    }
}

int GameObject::sendMessage(const std::string& name, const std::string& argument) {
    World::CallScope scope(world_);
    // Handles are gathered first, so handlers may add or destroy components: an added one misses
    // this message, and a destroyed one reads as null and is not counted. If the first of three
    // destroys the second and the third accepts, the result is 2.
    std::vector<Ref<Behaviour>> receivers;
    for (const auto& c : components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->alive()) receivers.emplace_back(b);
    }
    int count = 0;
    for (auto& ref : receivers) {
        Behaviour* b = ref.get();
        if (!b) continue;
        // A failing handler has still received the message; the others get it as well.
        bool received = true;
        auto where = [&] { return std::string(b->typeName()) + "." + name + " on \"" + this->name() + "\""; };
        guardedCall(world_.log(), where, [&] { received = b->receiveMessage(name, argument); });
        count += received;
    }
    return count;
}

}  // namespace engine
