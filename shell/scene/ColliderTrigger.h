#pragma once

#include "engine/script/ScriptFunction.h"
#include "shell/scene/ContactCalls.h"

namespace Game::Scene {

// Hands the contacts of its object to script functions: collisions with their record,
// triggers with the other collider, character-controller hits with the hit record.
class ColliderTrigger : public ContactCalls {
public:
    const char* typeName() const override { return "ColliderTrigger"; }

    engine::script::ScriptFunction onCollisionEnter;
    engine::script::ScriptFunction onCollisionExit;
    engine::script::ScriptFunction onCollisionStay;
    engine::script::ScriptFunction onTriggerEnter;
    engine::script::ScriptFunction onTriggerExit;
    engine::script::ScriptFunction onControllerColliderHit;

protected:
    void collisionEnter(const engine::Collision& collision) override;
    void collisionStay(const engine::Collision& collision) override;
    void collisionExit(const engine::Collision& collision) override;
    void triggerEnter(engine::Component* other) override;
    void triggerExit(engine::Component* other) override;
    void controllerColliderHit(const engine::ControllerColliderHit& hit) override;
};

}  // namespace Game::Scene
