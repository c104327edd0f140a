// Colliders, rigidbodies, the character controller and the records of their contacts.
#include <memory>

#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

// Exposes physics to scripts: the world's gravity, colliders, rigidbodies, the character
// controller and the records of their contacts. registerPhysicsClasses describes one class at a
// time on the ScriptState it is given, opening each with beginClass and closing it with end.
// Derived colliders follow Collider, so they build on a class already described. Contact records
// hold general component references, which are narrowed to the expected type each time a script
// reads them. ForceMode gets its value range here because AddForce takes one as an argument.
template <>
struct EnumRange<ForceMode> {
    // The range is given by its two ends, so an enumerator added after VelocityChange stays
    // outside it until last is moved.
    static constexpr ForceMode first = ForceMode::Force, last = ForceMode::VelocityChange;
};

namespace {

// Contact records keep their collider as a plain Component reference, so the type is tested at run
// time. A null pointer or a component that is not a Collider comes back as null, without an
// exception.
Collider* asCollider(const Ref<Component>& c) {
    return dynamic_cast<Collider*>(c.get());
}

}  // namespace

// Collider and Rigidbody name Behaviour as their base, which is described in registerSceneClasses
// rather than here.
void registerPhysicsClasses(ScriptState& state) {
    // An empty tag type: it gives beginClass a type to hang Engine.Physics on, and no object of it
    // is made here.
    struct PhysicsClass {};
    // The getter and setter take no object. Both look up the current engine's world on each
    // access, so nothing is cached and a change of current engine is followed at once.
    state.beginClass<PhysicsClass>("Engine.Physics")
        .property<[]() { return PhysicsWorld::of(Engine::current()).gravity(); },
                  [](Vec3 g) { PhysicsWorld::of(Engine::current()).setGravity(g); }>("gravity")
        .end();

    // Members put here reach the box, sphere and capsule colliders and the character controller
    // through their base. The bounds and attached rigidbody can only be read.
    state.beginClass<Collider>("Engine.Collider")
        .base<Behaviour>()
        .property<&Collider::isTrigger, &Collider::setIsTrigger>("isTrigger")
        .property<&Collider::center, &Collider::setCenter>("center")
        .readonly<&Collider::bounds>("bounds")
        .readonly<&Collider::attachedRigidbody>("attachedRigidbody")
        .method<&Collider::closestPoint>("ClosestPoint")
        .end();

    state.beginClass<BoxCollider>("Engine.BoxCollider")
        .base<Collider>()
        .property<&BoxCollider::size, &BoxCollider::setSize>("size")
        .end();

    state.beginClass<SphereCollider>("Engine.SphereCollider")
        .base<Collider>()
        .property<&SphereCollider::radius, &SphereCollider::setRadius>("radius")
        .end();

    state.beginClass<CapsuleCollider>("Engine.CapsuleCollider")
        .base<Collider>()
        .property<&CapsuleCollider::radius, &CapsuleCollider::setRadius>("radius")
        .property<&CapsuleCollider::height, &CapsuleCollider::setHeight>("height")
        .property<&CapsuleCollider::direction, &CapsuleCollider::setDirection>("direction")
        .end();

    // The collision flags are turned into int both as a property and as the result of Move, so
    // scripts get a number either way. Velocity and isGrounded are read-only; Move is the call
    // here that takes a motion.
    state.beginClass<CharacterController>("Engine.CharacterController")
        .base<Collider>()
        .property<&CharacterController::radius, &CharacterController::setRadius>("radius")
        .property<&CharacterController::height, &CharacterController::setHeight>("height")
        .property<&CharacterController::slopeLimit, &CharacterController::setSlopeLimit>("slopeLimit")
        .property<&CharacterController::stepOffset, &CharacterController::setStepOffset>("stepOffset")
        .property<&CharacterController::skinWidth, &CharacterController::setSkinWidth>("skinWidth")
        .readonly<&CharacterController::isGrounded>("isGrounded")
        .readonly<&CharacterController::velocity>("velocity")
        .readonly<[](const CharacterController& c) { return int(c.collisionFlags()); }>("collisionFlags")
        .method<[](CharacterController& c, Vec3 motion) { return int(c.move(motion)); }>("Move")
        .end();

    // AddForce has two forms. The one without a mode leaves the choice to addForce itself, and the
    // other passes on the mode the script gave.
    state.beginClass<Rigidbody>("Engine.Rigidbody")
        .base<Behaviour>()
        .property<&Rigidbody::mass, &Rigidbody::setMass>("mass")
        .property<&Rigidbody::useGravity, &Rigidbody::setUseGravity>("useGravity")
        .property<&Rigidbody::isKinematic, &Rigidbody::setIsKinematic>("isKinematic")
        .property<&Rigidbody::drag, &Rigidbody::setDrag>("drag")
        .property<&Rigidbody::velocity, &Rigidbody::setVelocity>("velocity")
        .property<&Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity>("angularVelocity")
        .method<[](Rigidbody& r, Vec3 force) { r.addForce(force); },
                [](Rigidbody& r, Vec3 force, ForceMode mode) { r.addForce(force, mode); }>("AddForce")
        .end();

    // This class has no base, as a Collision is a record and not a component. The object held in
    // the field other is what scripts read as gameObject, and a stored rigidbody reference that is
    // not a Rigidbody reads as null.
    state.beginClass<Collision>("Engine.Collision")
        .readonly<[](const Collision& c) { return c.other.get(); }>("gameObject")
        .readonly<[](const Collision& c) { return asCollider(c.collider); }>("collider")
        .readonly<[](const Collision& c) { return dynamic_cast<Rigidbody*>(c.rigidbody.get()); }>("rigidbody")
        .readonly<&Collision::point>("point")
        .readonly<&Collision::normal>("normal")
        .readonly<&Collision::relativeVelocity>("relativeVelocity")
        .readonly<&Collision::impulse>("impulse")
        .readonly<&Collision::contactCount>("contactCount")
        .end();

    state.beginClass<ControllerColliderHit>("Engine.ControllerColliderHit")
        .readonly<[](const ControllerColliderHit& h) {
            // The controller is also stored under a more general type, so it needs the same
            // run-time narrowing as the collider, with null when the type does not match.
            return dynamic_cast<CharacterController*>(h.controller.get());
        }>("controller")
        .readonly<[](const ControllerColliderHit& h) { return asCollider(h.collider); }>("collider")
        .readonly<[](const ControllerColliderHit& h) { return h.gameObject.get(); }>("gameObject")
        .readonly<&ControllerColliderHit::point>("point")
        .readonly<&ControllerColliderHit::normal>("normal")
        .readonly<&ControllerColliderHit::moveDirection>("moveDirection")
        .readonly<&ControllerColliderHit::moveLength>("moveLength")
        .end();
}

}  // namespace engine::script
