// Game.Scene: the data tag of scene objects and the forwarder of their contacts.
#include "engine/script/Binding.h"
#include "shell/scene/ColliderTrigger.h"
#include "shell/scene/SceneData.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerGameScene(engine::script::ScriptState& state) {
    using Game::Scene::ColliderTrigger;
    using Game::Scene::SceneData;
    // Both tags are plain fields: writing one runs no code, so native code learns of a change only
    // when it next reads the field.
    state.beginClass<SceneData>("Game.Scene.SceneData")
        .base<engine::Behaviour>()
        .var<&SceneData::objType>("objType")
        .var<&SceneData::objId>("objId")
        .end();

    // The handlers are single fields, not listener lists, so a second assignment replaces the
    // first. Collisions have enter, exit and stay, triggers have enter and exit, and the character
    // controller has one hit handler.
    state.beginClass<ColliderTrigger>("Game.Scene.ColliderTrigger")
        .base<engine::Behaviour>()
        .var<&ColliderTrigger::onCollisionEnter>("onCollisionEnter")
        .var<&ColliderTrigger::onCollisionExit>("onCollisionExit")
        .var<&ColliderTrigger::onCollisionStay>("onCollisionStay")
        .var<&ColliderTrigger::onTriggerEnter>("onTriggerEnter")
        .var<&ColliderTrigger::onTriggerExit>("onTriggerExit")
        .var<&ColliderTrigger::onControllerColliderHit>("onControllerColliderHit")
        .end();
}

}  // namespace LuaFramework
