#pragma once

#include <stdexcept>
#include <string>

namespace engine {
class Engine;
}

namespace player {

// A start-up failure that ends the player with exit code 1.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Registers every scene the player can start.
void registerScenes(engine::Engine& engine);

// "InitScene" when the shell's boot scene is registered, else "StartScene": a
// scene made of the object templates in the data folder's "StreamingAssets/start.u".
std::string startSceneName(engine::Engine& engine);

}  // namespace player
