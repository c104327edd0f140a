/*
 * Destroys any Driver it finds before loading InitScene, whose own Driver runs the boot.
 */
#include "shell/boot/Restart.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

void Restart::start() {
    if (engine::GameObject* driver = engine::GameObject::find("Driver")) engine::GameObject::destroy(driver);
    engine::Engine::current().scenes().loadScene("InitScene");
}
