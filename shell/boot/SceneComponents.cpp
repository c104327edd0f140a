/*
 * Fills a component registry with the builders that turn scene JSON into live components. The
 * engine's UI set is registered first, then two shell components, whose builders read their
 * fields, call done() and only then touch the object. A refused field therefore leaves the object
 * without a half-configured component.
 */
#include "shell/boot/SceneComponents.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/assets/JsonReader.h"
#include "engine/core/GameObject.h"
#include "shell/log/FPS.h"
#include "shell/script/ActionEvetDispatcher.h"

namespace LuaFramework {

namespace {

// A behaviour whose only field is "enabled".
template <class T>
engine::Component* makeBehaviour(engine::GameObject& object, const nlohmann::json& fields) {
    engine::JsonFields f = engine::componentFields(fields);
    const bool enabled = f.get("enabled", true);
    f.done();
    T* behaviour = object.addComponent<T>();
    behaviour->setEnabled(enabled);
    return behaviour;
}

// Every field is checked before the component is added.
engine::Component* makeFPS(engine::GameObject& object, const nlohmann::json& fields) {
    engine::JsonFields f = engine::componentFields(fields);
    const bool enabled = f.get("enabled", true);
    const int btnState = f.get("_btnState", 0);
    std::string playerPath = f.get<std::string>("_player", "");
    const float crX = f.get("crX", 0.0f), crY = f.get("crY", 0.0f), crZ = f.get("crZ", 0.0f);
    f.done();
    FPS* fps = object.addComponent<FPS>();
    // FPS::start looks playerPath up once, so the fields have to be in place before the component
    // starts.
    fps->_btnState = btnState;
    fps->playerPath = std::move(playerPath);
    fps->crX = crX;
    fps->crY = crY;
    fps->crZ = crZ;
    fps->setEnabled(enabled);
    return fps;
}

}  // namespace

void registerSceneComponents(engine::ComponentFactoryRegistry& registry, engine::ui::SpriteResolver sprites) {
    engine::ui::registerUiComponents(registry, std::move(sprites));
    // The key is the name scene data uses, so renaming it breaks existing templates.
    registry.add("ActionEvetDispatcher", makeBehaviour<ActionEvetDispatcher>);
    registry.add("FPS", makeFPS);
}

}  // namespace LuaFramework
