#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::test {

// Writes each contact call it receives as "call other", the other side by object name
// ("-" once it is gone); keeps the last collision and controller hit.
class ContactLog : public Behaviour {
public:
    explicit ContactLog(std::vector<std::string>* log) : log_(log) {}
    const char* typeName() const override { return "ContactLog"; }
    Collision lastCollision;
    std::vector<ControllerColliderHit> hits;

protected:
    void onCollisionEnter(const Collision& c) override { collision("collisionEnter", c); }
    void onCollisionStay(const Collision& c) override { collision("collisionStay", c); }
    void onCollisionExit(const Collision& c) override { collision("collisionExit", c); }
    void onTriggerEnter(Component* other) override {
        note("triggerEnter", other ? other->gameObject() : nullptr);
    }
    void onTriggerStay(Component* other) override {
        note("triggerStay", other ? other->gameObject() : nullptr);
    }
    void onTriggerExit(Component* other) override {
        note("triggerExit", other ? other->gameObject() : nullptr);
    }
    void onControllerColliderHit(const ControllerColliderHit& hit) override {
        hits.push_back(hit);
        note("hit", hit.gameObject.get());
    }

private:
    void collision(const char* call, const Collision& c) {
        lastCollision = c;
        note(call, c.other.get());
    }
    void note(const char* call, GameObject* other) {
        log_->push_back(gameObject()->name() + " " + call + " " + (other ? other->name() : "-"));
    }
    std::vector<std::string>* log_;
};

// An engine at 50 frames a second with one physics step (0.02 s) a frame.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : engine(EngineOptions::manual(1)) { engine.application().setTargetFrameRate(50); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    GameObject* object(const std::string& name, Vec3 position) {
        GameObject* go = GameObject::create(name);
        go->transform()->setPosition(position);
        go->addComponent<ContactLog>(&calls);
        return go;
    }
    BoxCollider* box(const std::string& name, Vec3 position, Vec3 size) {
        auto* c = object(name, position)->addComponent<BoxCollider>();
        c->setSize(size);
        return c;
    }
    SphereCollider* ball(const std::string& name, Vec3 position, float radius) {
        auto* c = object(name, position)->addComponent<SphereCollider>();
        c->setRadius(radius);
        return c;
    }
    // The calls recorded since the last look.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    // Declared before the engine: behaviours write to it while the engine shuts down.
    std::vector<std::string> calls;
    Engine engine;
};

}  // namespace engine::test
