#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Bounds.h"
#include "engine/core/Math.h"
#include "engine/core/Shape.h"

namespace engine {

class Rigidbody;

// The shape of a collider as the world sees it: in world units, centred at `position`,
// turned by `rotation`. A capsule's segment runs along its local axis `direction`
// (0 x, 1 y, 2 z) for `halfSegment` each way from the centre.
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 position;
    Quat rotation;
    Vec3 halfExtents;       // box
    float radius = 0;       // sphere, capsule
    float halfSegment = 0;  // capsule
    int direction = 1;      // capsule
};

// A volume attached to a scene object: it takes part in contacts while enabled on an
// active object, and answers geometric questions (bounds, closest point) at any time.
// Sizes are in the object's local units; the object's scale stretches them as a box
// stretches, while spheres and capsules stay round (they take the largest scale).
class Collider : public Behaviour, public Shape {
public:
    const char* typeName() const override { return "Collider"; }

    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    // A trigger reports overlaps and never pushes anything.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);

    // The world shape, from the current transform.
    virtual ColliderShape worldShape() const = 0;
    // The world-space box that holds the shape.
    Bounds bounds() const;
    Vec3 closestPoint(Vec3 position) const override;

    // The enabled rigidbody it moves with: its own object's or the nearest parent's that has one
    // (a trigger never joins a rigidbody's body, but counts as moving with it).
    Rigidbody* attachedRigidbody() const;

    // Counts changes of the sizes and flags, so the simulation knows when to rebuild.
    uint32_t revision() const { return revision_; }

protected:
    void changed() { ++revision_; }
    // The world position of `center` and the object's world rotation and absolute scale.
    Vec3 worldCenter() const;
    Vec3 worldScale() const;
    // A capsule of these local sizes around `center`, as the object's transform places it.
    ColliderShape capsuleShape(float radius, float height, int direction) const;
    // Taking part in contacts while enabled. Overrides call these.
    void onEnable() override;
    void onDisable() override;

private:
    Vec3 center_;
    bool isTrigger_ = false;
    uint32_t revision_ = 0;
};

}  // namespace engine
