#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "engine/core/Math.h"
#include "engine/core/PhysicsStep.h"

namespace engine {

class CharacterController;
class Collider;
class Engine;
class Rigidbody;

// One engine's simulation: every enabled collider of the world, mirrored into the physics
// library, stepped at each physics step, its contacts reported to the behaviours of the
// objects in contact (enter, stay, exit for collisions and triggers).
//
// Who hears what: two colliders that touch report a collision when neither is a trigger, at
// least one moves with a non-kinematic rigidbody and neither is a character controller; a
// trigger reports an overlap with any collider when one of the two moves with a rigidbody or
// is a character controller. Colliders without a rigidbody never report to each other.
// The calls go to the collider's object, and also to its rigidbody's when that is a parent.
// A collider disabled or destroyed in contact makes no call of its own; the other side
// gets its exit call at the next step, naming a collider that reads as absent once gone.
class PhysicsWorld : public PhysicsStep {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's simulation, made on first use.
    static PhysicsWorld& of(Engine& engine);

    Vec3 gravity() const;
    void setGravity(Vec3 gravity);

    void simulate(float step) override;

    // What a sweep of a character's capsule ran into first.
    struct SweepHit {
        Collider* collider = nullptr;
        Vec3 point;
        Vec3 normal;         // away from the surface hit
        float fraction = 1;  // of the way from start to end
    };
    // Sweeps the capsule of `controller` (its radius and segment) from its centre at `from` to
    // `to`, past triggers and itself, ignoring surfaces it moves away from.
    std::optional<SweepHit> sweep(const CharacterController& controller, Vec3 from, Vec3 to);

    // Colliders and pairs in contact now, for diagnostics and tests.
    size_t colliderCount() const;
    size_t contactCount() const;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void addRigidbody(Rigidbody& body);
    void removeRigidbody(Rigidbody& body);
    // The controller moved itself: its body follows at once, for the next sweeps.
    void controllerMoved(CharacterController& controller);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
