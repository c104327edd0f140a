/*
 * Keeps component factories by type name and refuses an empty name, an empty function or a
 * repeated name, so no entry is ever silently replaced.
 */
#include "engine/assets/ComponentFactoryRegistry.h"

#include <stdexcept>

namespace engine {

void ComponentFactoryRegistry::add(std::string type, Factory factory) {
    if (type.empty()) throw std::invalid_argument("component factory needs a type name");
    if (!factory) throw std::invalid_argument("component factory for '" + type + "' is empty");
    if (factories_.count(type)) {
        throw std::invalid_argument("component type '" + type + "' is registered twice");
    }
    factories_.emplace(std::move(type), std::move(factory));
}

// The pointer leads into the map itself and stays good while further types are added.
const ComponentFactoryRegistry::Factory* ComponentFactoryRegistry::find(std::string_view type) const {
    auto it = factories_.find(type);
    return it == factories_.end() ? nullptr : &it->second;
}

}  // namespace engine
