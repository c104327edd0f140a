#pragma once

#include "engine/ui/UiComponentFactories.h"

namespace engine {
class ComponentFactoryRegistry;
}

namespace LuaFramework {

// Registers every component that the client's scene data (object templates) may name: the
// engine's UI components (see registerUiComponents, `sprites` resolves their sprite names) and
// the shell's own scene components:
//
//   "ActionEvetDispatcher": "enabled": bool
//   "FPS":                  "_btnState": int, "crX", "crY", "crZ": number, "_player": path of the
//                           object to move from the root of the hierarchy, "enabled": bool
//
// Unknown fields and values of the wrong kind are refused with a message that names the field.
void registerSceneComponents(engine::ComponentFactoryRegistry& registry,
                             engine::ui::SpriteResolver sprites = {});

}  // namespace LuaFramework
