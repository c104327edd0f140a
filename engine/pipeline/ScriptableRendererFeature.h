#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/pipeline/RenderingData.h"

namespace engine {

class ScriptableRenderer;

// A plug-in of a renderer that may add passes to every camera's frame. It lives in the
// renderer's data; the pipeline calls Create when it is loaded or enabled, when its settings
// change and when the renderer is built, and AddRenderPasses once per camera per frame while
// it is active.
class ScriptableRendererFeature : public Asset {
public:
    const char* typeName() const override { return "ScriptableRendererFeature"; }

    // Builds the feature's pass (and materials) from its current settings.
    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& renderingData) = 0;

    bool isActive() const { return active_; }
    // Enabling an inactive feature runs Create.
    void SetActive(bool active);
    // The flag alone, without building (loaders that build later).
    void setActiveQuietly(bool active) { active_ = active; }

    // Reads the settings record (JSON, the keys the feature documents); keys it does not know
    // are refused with std::invalid_argument naming them. Does not run Create.
    virtual void readSettings(const nlohmann::json& settings);
    // The settings changed at run time: Create again, through the engine's guard.
    void settingsChanged();

private:
    bool active_ = true;
};

}  // namespace engine
