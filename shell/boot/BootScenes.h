#pragma once

#include "shell/script/ClassRegistration.h"

namespace engine {
class Engine;
}

namespace LuaFramework {

// Registers "InitScene" (an object "Driver" carrying Driver) and "RestartScene"
// (an object carrying Restart). Every boot of this engine, restarts included, starts its
// runtime manager with `shellClasses` (registerShellClasses, for a host that links
// shell_register).
void registerBootScenes(engine::Engine& engine, ShellClassRegistration shellClasses);

}  // namespace LuaFramework
