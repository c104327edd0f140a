#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "shell/scene/ColliderTrigger.h"
#include "tests/shell/script/ScriptHost.h"

namespace shelltest {

// A runtime manager's state beside a physics scene built natively; scripts reach the scene's
// objects by name.
class SceneScriptTest : public ScriptHostTest {
protected:
    SceneScriptTest() {
        createManager();
        engine().application().setTargetFrameRate(50);  // one physics step a frame
        box("floor", {0, -0.5f, 0}, {40, 1, 40});
    }
    engine::GameObject* object(const std::string& name, engine::Vec3 position) {
        engine::GameObject* go = engine::GameObject::create(name);
        go->transform()->setPosition(position);
        return go;
    }
    engine::BoxCollider* box(const std::string& name, engine::Vec3 position, engine::Vec3 size) {
        auto* c = object(name, position)->addComponent<engine::BoxCollider>();
        c->setSize(size);
        return c;
    }
};

}  // namespace shelltest
