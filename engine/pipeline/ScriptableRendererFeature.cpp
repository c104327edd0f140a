/*
 * Handles a feature's active flag, its default settings reader and the route by which Create is
 * run.
 */
#include "engine/pipeline/ScriptableRendererFeature.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Guard.h"

namespace engine {

void ScriptableRendererFeature::SetActive(bool active) {
    const bool enabling = active && !active_;
    active_ = active;
    if (enabling) settingsChanged();
}

void ScriptableRendererFeature::readSettings(const nlohmann::json& settings) {
    if (!settings.is_object()) throw std::invalid_argument("the settings are not an object");
    // No keys are known here, so only {} passes; {"a": 1} is refused, naming a.
    if (!settings.empty()) throw std::invalid_argument("unknown setting \"" + settings.begin().key() + "\"");
}

void ScriptableRendererFeature::settingsChanged() {
    if (Engine* engine = Engine::currentOrNull()) {
        guardedCall(engine->log(), [this] { return std::string(typeName()) + ".Create"; }, [this] { Create(); });
    } else {
        // With no engine there is no log to guard with, so an exception from Create reaches the
        // caller.
        Create();
    }
}

}  // namespace engine
