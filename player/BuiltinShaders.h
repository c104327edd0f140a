#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace player {

// The package of built-in shaders that ships beside the player executable.
std::string builtinShaderPackagePath();

// Registers the built-in shaders so games find them by name. A missing or damaged package is
// one warning: everything then draws with the error shader, but the player runs.
void loadBuiltinShaders(engine::Engine& engine);

}  // namespace player
