#pragma once

#include "engine/core/Object.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class World;

// Something attached to a scene object. Owned by that object.
class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // The engine of the world this component lives in.
    Engine& engine() const;
    const char* typeName() const override { return "Component"; }

    template <class T>
    T* getComponent() const;

protected:
    // Called once, when the component first lives on an active object.
    virtual void awake() {}
    // Called once before the memory goes, if awake() ran.
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool destroyQueued_ = false;
    bool detached_ = false;  // destroyed at once; leaves its object's list when the outermost call ends
};

}  // namespace engine
