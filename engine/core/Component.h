#pragma once

#include <cstdint>

#include "engine/core/Object.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class World;

// What the per-frame paths ask of a component without a cast. A component is every kind its
// classes claim (an image is a graphic and a behaviour); the constructor of the class that names
// a kind claims it, and componentKindOf<ThatClass> says so, which lets getComponent skip RTTI.
enum class ComponentKind : uint8_t {
    Behaviour = 1 << 0,
    RectTransform = 1 << 1,
    Canvas = 1 << 2,
    RectMask = 1 << 3,
    Graphic = 1 << 4,
};
template <class T>
inline constexpr uint8_t componentKindOf = 0;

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

    bool is(ComponentKind kind) const { return (kinds_ & static_cast<uint8_t>(kind)) != 0; }

protected:
    void claimKind(ComponentKind kind) { kinds_ |= static_cast<uint8_t>(kind); }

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
    uint8_t kinds_ = 0;
};

}  // namespace engine
