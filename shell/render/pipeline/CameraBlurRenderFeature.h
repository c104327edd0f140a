#pragma once

#include <memory>

#include "engine/gfx/Material.h"
#include "engine/pipeline/ScriptableRendererFeature.h"
#include "shell/render/pipeline/CameraBlurRenderPass.h"

// The volume-driven camera blur, for every camera but the editor's scene view.
class CameraBlurRenderFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr const char* k_ShaderName = "Hidden/Blur";

    struct Settings {
        int m_renderPassEvent = engine::RenderPassEvent::BeforeRendering;
    };

    const char* typeName() const override { return "CameraBlurRenderFeature"; }
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
    // Keys: "m_renderPassEvent" (a whole number).
    void readSettings(const nlohmann::json& settings) override;

    engine::MaterialPtr m_BlurMaterial;
    Settings settings;
    std::shared_ptr<CameraBlurRenderPass> m_blurPass;
};
