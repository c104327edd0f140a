/*
 * Ties two scene names to builders that each create one object with one component, so loading a
 * scene by name starts that component.
 */
#include "shell/boot/BootScenes.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "shell/boot/Driver.h"
#include "shell/boot/Restart.h"

namespace LuaFramework {

void registerBootScenes(engine::Engine& engine, ShellClassRegistration shellClasses) {
    // Captured by value, since the builder runs after this function's parameter is gone.
    engine.scenes().registerScene("InitScene", [shellClasses](engine::Engine&) {
        engine::GameObject::create("Driver")->addComponent<Driver>(shellClasses);
    });
    engine.scenes().registerScene("RestartScene", [](engine::Engine&) {
        engine::GameObject::create("Restart")->addComponent<Restart>();
    });
}

}  // namespace LuaFramework
