/*
 * Keeps a body's mass, velocities and the forces waiting for the next step, and registers it with
 * the engine's PhysicsWorld while enabled. Changes of mass or of the kinematic flag raise
 * revision_, but setting the same value again does not.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::setMass(float mass) {
    if (!std::isfinite(mass) || mass <= 0 || mass == mass_) return;
    mass_ = mass;
    ++revision_;
}

void Rigidbody::setIsKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    ++revision_;
}

void Rigidbody::setDrag(float drag) {
    if (finiteSize(drag)) drag_ = drag;
}

void Rigidbody::setVelocity(Vec3 v) {
    if (finite(v)) velocity_ = v;
}

void Rigidbody::setAngularVelocity(Vec3 v) {
    if (finite(v)) angularVelocity_ = v;
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (isKinematic_ || !finite(force)) return;
    switch (mode) {
        case ForceMode::Force:
            force_ = force_ + force;
            break;
        case ForceMode::Acceleration:
            acceleration_ = acceleration_ + force;
            break;
        case ForceMode::Impulse:
            velocity_ = velocity_ + force / mass_;
            break;
        case ForceMode::VelocityChange:
            velocity_ = velocity_ + force;
            break;
    }
}

Vec3 Rigidbody::pendingAcceleration() const {
    // Force is divided by the mass held now, not the mass at addForce. With force 10, acceleration
    // 1 and mass 2 this gives 6 along that axis.
    return acceleration_ + force_ / mass_;
}

void Rigidbody::onEnable() {
    PhysicsWorld::of(engine()).addRigidbody(*this);
}

void Rigidbody::onDisable() {
    PhysicsWorld::of(engine()).removeRigidbody(*this);
}

}  // namespace engine
