#include "engine/assets/ComponentFactoryRegistry.h"

#include <stdexcept>

namespace engine {

void ComponentFactoryRegistry::add(std::string type, Factory factory) {
    if (!factory)
        throw std::invalid_argument(factories_.what() + ": the factory for '" + type + "' is empty");
    factories_.add(std::move(type), std::move(factory));
}

}  // namespace engine
