#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace player {

// The package in the streaming assets that carries the game's pipeline settings, and its entry.
inline constexpr const char* kPipelinePackage = "renderpipeline.u";
inline constexpr const char* kPipelineEntry = "RenderPipeline";

// Makes the game's pipeline settings current: the entry RenderPipeline of
// <streaming assets>/renderpipeline.u. Without the package the game runs without a scriptable
// pipeline; a damaged one is reported and left out the same way.
void loadPipelineSettings(engine::Engine& engine);

}  // namespace player
