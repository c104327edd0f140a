#include "shell/boot/SceneComponents.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/core/GameObject.h"
#include "shell/script/ActionEvetDispatcher.h"

namespace LuaFramework {

namespace {

// A behaviour whose only field is "enabled".
template <class T>
engine::Component* makeBehaviour(engine::GameObject& object, const nlohmann::json& fields) {
    if (!fields.is_null() && !fields.is_object()) throw std::invalid_argument("fields must be a JSON object");
    bool enabled = true;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it.key() != "enabled") throw std::invalid_argument("unknown field \"" + it.key() + "\"");
            if (!it->is_boolean()) throw std::invalid_argument("field \"enabled\" must be true or false");
            enabled = it->get<bool>();
        }
    }
    T* behaviour = object.addComponent<T>();
    behaviour->setEnabled(enabled);
    return behaviour;
}

}  // namespace

void registerSceneComponents(engine::ComponentFactoryRegistry& registry, engine::ui::SpriteResolver sprites) {
    engine::ui::registerUiComponents(registry, std::move(sprites));
    registry.add("ActionEvetDispatcher", makeBehaviour<ActionEvetDispatcher>);
}

}  // namespace LuaFramework
