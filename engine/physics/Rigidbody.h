#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

// How addForce applies its vector: a force (newtons, over the step) or an acceleration over
// the step, or an impulse or a velocity change at once.
enum class ForceMode : uint8_t { Force, Acceleration, Impulse, VelocityChange };

// Makes the colliders of its object and of its children (down to those with a rigidbody of
// their own) move as one body under gravity, forces and contacts.
// A kinematic body is moved by its transform only and pushes others without being pushed.
// While disabled (or its object inactive) the colliders stand still as static ones.
class Rigidbody : public Behaviour {
public:
    const char* typeName() const override { return "Rigidbody"; }

    float mass() const { return mass_; }
    // Ignores values that are not finite or not above zero.
    void setMass(float mass);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on) { useGravity_ = on; }
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);
    // The share of its speed the body loses each second, 0 (none) to 1; more acts as 1.
    float drag() const { return drag_; }
    void setDrag(float drag);

    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(Vec3 v);
    // Ignored on a kinematic body and for vectors that are not finite.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);

    // What the simulation takes at the next step and clears (force and acceleration, summed).
    Vec3 pendingAcceleration() const;
    void clearPending() {
        force_ = {};
        acceleration_ = {};
    }
    // Changes of mass and kinematic flag, so the simulation knows when to rebuild the body.
    uint32_t revision() const { return revision_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    float mass_ = 1;
    float drag_ = 0;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Vec3 velocity_, angularVelocity_;
    Vec3 force_, acceleration_;
    uint32_t revision_ = 0;
};

}  // namespace engine
