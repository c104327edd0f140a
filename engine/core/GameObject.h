#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine;
class RectTransform;
class World;

// A named node of the scene: a transform, components, a tag, a layer and an
// active flag. Created through the world; destroyed with GameObject::destroy.
class GameObject : public Object {
public:
    ~GameObject() override;
    const char* typeName() const override { return "GameObject"; }

    // In the current engine's world, as the engine's static API does it.
    static GameObject* create(std::string name = "GameObject", Transform* parent = nullptr);
    // The same, with a rect transform, for UI elements.
    static GameObject* createUI(std::string name = "GameObject", Transform* parent = nullptr);
    // The first active object of that name, or nullptr.
    static GameObject* find(std::string_view name);
    // Destroys a scene object (with its children) or a component at the end of
    // the frame; handles read as absent at once. Both act in the object's own world.
    static void destroy(Object* object);
    // Destroys at once, with its calls. Its memory lives until the engine call under way
    // returns, so a behaviour may destroy itself (or its object) from any of its calls.
    static void destroyImmediate(Object* object);
    // Keeps a root object (and its children) across scene loads.
    static void dontDestroyOnLoad(GameObject* object);

    World& world() const { return world_; }
    Engine& engine() const;
    Transform* transform() const { return transform_; }
    RectTransform* rectTransform() const;

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool keptAcrossLoads() const;
    // Its place in the world's list of objects, which is in creation order, as rootObjects() is.
    size_t worldIndex() const { return worldSlot_; }

    // Created at once: on an active object the component's awake and enable
    // calls run before this returns. nullptr when those calls destroyed it.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        std::shared_ptr<ObjectLife> life = raw->life();
        attach(std::move(component));
        return life->object ? raw : nullptr;
    }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (!c->alive()) continue;
            if (T* t = as<T>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (!c->alive()) continue;
            if (T* t = as<T>(c.get())) out.push_back(t);
        }
        return out;
    }
    // The component as a T, or nullptr; by its kind when T names one.
    template <class T>
    static T* as(Component* c) {
        if constexpr (componentKindOf<T> != 0) {
            return (c->kinds_ & componentKindOf<T>) != 0 ? static_cast<T*>(c) : nullptr;
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    template <class T>
    static const T* as(const Component* c) {
        return as<T>(const_cast<Component*>(c));
    }
    // This object first, then its descendants depth-first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_) {
            if (T* t = getComponent<T>()) return t;
        }
        for (Transform* child : transform_->children()) {
            if (T* t = child->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(includeInactive, out);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent()) {
            if (T* c = t->gameObject()->getComponent<T>()) return c;
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the message handler `name` of every behaviour on this object with
    // `argument`; returns how many received it.
    int sendMessage(const std::string& name, const std::string& argument);

    // The transform's parent changed: active state may follow.
    void hierarchyChanged();

private:
    friend class World;
    friend class Transform;
    GameObject(World& world, std::string name, bool rect);
    void attach(std::unique_ptr<Component> component);
    void updateActiveInHierarchy();

    template <class T>
    void collectInChildren(bool includeInactive, std::vector<T*>& out) const {
        if (includeInactive || activeInHierarchy_) {
            auto mine = getComponents<T>();
            out.insert(out.end(), mine.begin(), mine.end());
        }
        for (Transform* child : transform_->children()) {
            child->gameObject()->collectInChildren(includeInactive, out);
        }
    }

    World& world_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool kept_ = false;
    bool destroyQueued_ = false;
    bool released_ = false;  // out of the world; the memory waits for the outermost call's end
    size_t worldSlot_ = 0;   // index in the world's object list
};

template <class T>
T* Component::getComponent() const {
    return gameObject_ ? gameObject_->getComponent<T>() : nullptr;
}

}  // namespace engine
