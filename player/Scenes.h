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

// "StartScene" for a data folder that ships "StreamingAssets/start.u" (a scene
// made of the object templates in it, for engine-only examples); the client's
// boot scene "InitScene" for every other.
std::string startSceneName(engine::Engine& engine);

}  // namespace player
