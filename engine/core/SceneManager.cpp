/*
 * Keeps scene builders by name and splits a load in two: loadScene() only notes the name, and
 * applyPendingLoad() unloads the world and runs the builder. A later request replaces one still
 * pending.
 */
#include "engine/core/SceneManager.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Guard.h"

namespace engine {

void SceneManager::registerScene(std::string name, Builder builder) {
    // Registering a name again replaces its builder.
    builders_[std::move(name)] = std::move(builder);
}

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
    // Cleared before the build, so a builder may itself request the next scene.
    pending_.clear();
    engine_.world().unloadScene();
    active_ = name;
    engine_.time().markLevelLoaded();
    Builder& builder = builders_.at(name);
    buildError_.clear();
    bool built = guardedCall(
        engine_.log(), [&] { return "scene \"" + name + "\""; },
        [&] {
            try {
                builder(engine_);
            } catch (const std::exception& e) {
                buildError_ = e.what();
                throw;  // on to the guard, which reports it
            }
        });
    // Covers exceptions not derived from std::exception, which pass the catch above.
    if (!built && buildError_.empty()) buildError_ = "unknown exception";
}

}  // namespace engine
