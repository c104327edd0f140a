/*
 * Runs Create on the change from inactive to active and on changed settings.
 */
#include "engine/pipeline/ScriptableRendererFeature.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Guard.h"
#include "engine/pipeline/FeatureSettings.h"

namespace engine {

void ScriptableRendererFeature::SetActive(bool active) {
    // Taken before active_ is overwritten, so activating an active feature does not run Create
    // again.
    const bool enabling = active && !active_;
    active_ = active;
    if (enabling) settingsChanged();
}

void ScriptableRendererFeature::readSettings(const nlohmann::json& settings) {
    FeatureSettings(settings).done();
}

void ScriptableRendererFeature::settingsChanged() {
    if (Engine* engine = Engine::currentOrNull()) {
        guardedCall(
            engine->log(), [this] { return std::string(typeName()) + ".Create"; }, [this] { Create(); });
    } else {
        // Without a current engine there is no log for the guard, so exceptions from Create reach
        // the caller.
        Create();
    }
}

}  // namespace engine
