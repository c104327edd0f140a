#pragma once

#include <memory>
#include <string>

#include "engine/gfx/Material.h"
#include "engine/pipeline/ScriptableRendererFeature.h"
#include "shell/render/pipeline/RadiaBlurVolumePass.h"

// The volume-driven radial blur, for every camera; without its material it logs and draws
// nothing.
class RadiaBlurVolumeFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr const char* kMissingMaterial = "径向模糊材质球丢失!";

    const char* typeName() const override { return "RadiaBlurVolumeFeature"; }
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
    // Keys: "PassName" (text), "RadialBlurMat" (a shader's name or null), "renderPassEvent".
    void readSettings(const nlohmann::json& settings) override;

    std::string PassName = "径向模糊";
    engine::MaterialPtr RadialBlurMat;
    int renderPassEvent = engine::RenderPassEvent::AfterRenderingTransparents;
    std::shared_ptr<RadiaBlurVolumePass> m_ScriptablePass;
};
