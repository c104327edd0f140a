#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Collision.h"

namespace Game::Scene {

// The engine's contact calls under other names, so that a component may name its own script
// fields after the calls (ColliderTrigger does).
class ContactCalls : public engine::Behaviour {
protected:
    virtual void collisionEnter(const engine::Collision&) {}
    virtual void collisionStay(const engine::Collision&) {}
    virtual void collisionExit(const engine::Collision&) {}
    virtual void triggerEnter(engine::Component* /*other*/) {}
    virtual void triggerExit(engine::Component* /*other*/) {}
    virtual void controllerColliderHit(const engine::ControllerColliderHit&) {}

private:
    void onCollisionEnter(const engine::Collision& c) final { collisionEnter(c); }
    void onCollisionStay(const engine::Collision& c) final { collisionStay(c); }
    void onCollisionExit(const engine::Collision& c) final { collisionExit(c); }
    void onTriggerEnter(engine::Component* other) final { triggerEnter(other); }
    void onTriggerExit(engine::Component* other) final { triggerExit(other); }
    void onControllerColliderHit(const engine::ControllerColliderHit& hit) final {
        controllerColliderHit(hit);
    }
};

}  // namespace Game::Scene
