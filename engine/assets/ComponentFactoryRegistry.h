#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace engine {

// Builds the components named in object templates: a type name maps to a function that adds the
// component to a scene object and applies the template's fields to it. Factories throw for fields
// they cannot use.
class ComponentFactoryRegistry {
public:
    using Factory = std::function<Component*(GameObject& object, const nlohmann::json& fields)>;

    // Throws std::invalid_argument for an empty type name, an empty factory, or a type
    // registered already.
    void add(std::string type, Factory factory);
    // A type that takes no fields.
    template <class T>
    void add(std::string type) {
        add(std::move(type),
            [](GameObject& object, const nlohmann::json&) -> Component* { return object.addComponent<T>(); });
    }

    bool contains(std::string_view type) const { return factories_.contains(type); }
    const Factory* find(std::string_view type) const { return factories_.find(type); }

private:
    Registry<Factory> factories_{"component factories"};
};

}  // namespace engine
