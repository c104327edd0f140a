#include "shell/scene/ColliderTrigger.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/script/ScriptCall.h"

namespace Game::Scene {

namespace {

// A script error in a handler reaches the engine's guard around this call, which logs it.
void hand(const engine::script::ScriptFunction& handler, const engine::Collision& collision) {
    // The handler gets a shared copy, so a script that keeps the record does not depend on the
    // engine's reference.
    if (handler) handler.call(std::make_shared<engine::Collision>(collision));
}

void hand(const engine::script::ScriptFunction& handler, engine::Component* other) {
    // The cast yields null when the other component is not a collider, and the handler is still
    // called with that null.
    if (handler) handler.call(dynamic_cast<engine::Collider*>(other));
}

}  // namespace

void ColliderTrigger::collisionEnter(const engine::Collision& collision) {
    engine().log().log("OnCollisionEnter");
    hand(onCollisionEnter, collision);
}

void ColliderTrigger::collisionStay(const engine::Collision& collision) {
    engine().log().log("OnCollisionStay");
    hand(onCollisionStay, collision);
}

void ColliderTrigger::collisionExit(const engine::Collision& collision) {
    engine().log().log("OnCollisionExit");
    hand(onCollisionExit, collision);
}

void ColliderTrigger::triggerEnter(engine::Component* other) {
    engine().log().log("OnTriggerEnter");
    hand(onTriggerEnter, other);
}

void ColliderTrigger::triggerExit(engine::Component* other) {
    hand(onTriggerExit, other);
}

void ColliderTrigger::controllerColliderHit(const engine::ControllerColliderHit& hit) {
    if (onControllerColliderHit)
        onControllerColliderHit.call(std::make_shared<engine::ControllerColliderHit>(hit));
}

}  // namespace Game::Scene
