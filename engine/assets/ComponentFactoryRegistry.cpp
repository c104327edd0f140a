/*
 * Adding a component type moves its name and factory into `factories_`.
 */
#include "engine/assets/ComponentFactoryRegistry.h"

namespace engine {

void ComponentFactoryRegistry::add(std::string type, Factory factory) {
    factories_.add(std::move(type), std::move(factory));
}

}  // namespace engine
