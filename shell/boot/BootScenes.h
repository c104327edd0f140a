#pragma once

namespace engine {
class Engine;
}

namespace LuaFramework {

// Registers "InitScene" (an object "Driver" carrying Driver) and "RestartScene"
// (an object carrying Restart).
void registerBootScenes(engine::Engine& engine);

}  // namespace LuaFramework
