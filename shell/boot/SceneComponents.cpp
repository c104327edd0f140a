/*
 * Turns the component entries of an object template into live components. registerSceneComponents
 * fills a registry with one factory per type name, and instantiate later calls the factory with
 * the target object and the entry's JSON fields. Both factories here check the fields first and
 * throw std::invalid_argument on a bad one, so a refused entry leaves no half-configured component
 * on the object.
 */
#include "shell/boot/SceneComponents.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/core/GameObject.h"
#include "shell/log/FPS.h"
#include "shell/script/ActionEvetDispatcher.h"

namespace LuaFramework {

namespace {

// A behaviour whose only field is "enabled".
template <class T>
engine::Component* makeBehaviour(engine::GameObject& object, const nlohmann::json& fields) {
    // Null stands for an entry without fields and gives an enabled component; an array, string or
    // number is refused.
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

// Every field is checked before the component is added.
engine::Component* makeFPS(engine::GameObject& object, const nlohmann::json& fields) {
    if (!fields.is_null() && !fields.is_object()) throw std::invalid_argument("fields must be a JSON object");
    bool enabled = true;
    int btnState = 0;
    std::string playerPath;
    float position[3] = {0, 0, 0};
    static constexpr const char* axes[] = {"crX", "crY", "crZ"};
    for (auto it = fields.begin(); fields.is_object() && it != fields.end(); ++it) {
        const std::string& key = it.key();
        if (key == "enabled") {
            if (!it->is_boolean()) throw std::invalid_argument("field \"enabled\" must be true or false");
            enabled = it->get<bool>();
        } else if (key == "_btnState") {
            // 2 passes but 2.0 does not, since the JSON library stores it as a floating-point
            // number.
            if (!it->is_number_integer()) throw std::invalid_argument("field \"_btnState\" must be a whole number");
            btnState = it->get<int>();
        } else if (key == "_player") {
            if (!it->is_string()) throw std::invalid_argument("field \"_player\" must be a path");
            playerPath = it->get<std::string>();
        } else {
            // Finds the slot by name: "crY" stops at 1 and fills position[1], while a name that
            // matches no axis reaches 3 and is refused.
            int axis = 0;
            while (axis < 3 && key != axes[axis]) ++axis;
            if (axis == 3) throw std::invalid_argument("unknown field \"" + key + "\"");
            if (!it->is_number()) throw std::invalid_argument("field \"" + key + "\" must be a number");
            position[axis] = it->get<float>();
        }
    }
    FPS* fps = object.addComponent<FPS>();
    fps->_btnState = btnState;
    fps->playerPath = std::move(playerPath);
    fps->crX = position[0];
    fps->crY = position[1];
    fps->crZ = position[2];
    // Set last, when the other fields already hold their values.
    fps->setEnabled(enabled);
    return fps;
}

}  // namespace

void registerSceneComponents(engine::ComponentFactoryRegistry& registry, engine::ui::SpriteResolver sprites) {
    engine::ui::registerUiComponents(registry, std::move(sprites));
    // These strings are the keys that scene data uses, so their spelling must match the data,
    // including "Evet".
    registry.add("ActionEvetDispatcher", makeBehaviour<ActionEvetDispatcher>);
    registry.add("FPS", makeFPS);
}

}  // namespace LuaFramework
