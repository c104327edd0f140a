#pragma once

#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/assets/ObjectTemplate.h"

namespace engine {

class GameObject;
class Transform;
class World;

// Builds the template's hierarchy under `parent` (or as a root object) and returns its root.
//
// The whole hierarchy is built inactive and activated at the end, so every component's awake and
// enable calls run with all objects and components of the template already in place, as they
// would for objects loaded with a scene.
//
// Throws TemplateError, before anything is created, for a component type the registry does not
// know; a factory that throws also ends in TemplateError, and the partly built hierarchy is
// destroyed at once.
GameObject* instantiate(const ObjectTemplate& objectTemplate, const ComponentFactoryRegistry& registry,
                        World& world, Transform* parent = nullptr);
// In the parent's world, or the current engine's world for a root object.
GameObject* instantiate(const ObjectTemplate& objectTemplate, const ComponentFactoryRegistry& registry,
                        Transform* parent = nullptr);

}  // namespace engine
