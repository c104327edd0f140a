#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"

namespace engine {

void SceneManager::registerScene(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneManager::loadScene(const std::string& name) {
    if (!hasScene(name)) {
        engine_.log().error("Scene '" + name + "' could not be loaded: no scene of that name is registered");
        return false;
    }
    pending_ = name;
    return true;
}

void SceneManager::applyPendingLoad() {
    if (pending_.empty()) return;
    std::string name = std::move(pending_);
    pending_.clear();
    engine_.world().unloadScene();
    active_ = name;
    engine_.time().markLevelLoaded();
    builders_.at(name)(engine_);
}

}  // namespace engine
