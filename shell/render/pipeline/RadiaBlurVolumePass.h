#pragma once

#include <string>

#include "engine/gfx/Material.h"
#include "engine/pipeline/ScriptableRenderPass.h"

class RadiaBlurGlobal;

// Blurs the camera's image radially around a centre by the volume stack's RadiaBlurGlobal,
// every frame it runs (the component's enable flag is not consulted).
class RadiaBlurVolumePass : public engine::ScriptableRenderPass {
public:
    RadiaBlurVolumePass() = default;
    const char* typeName() const override { return "RadiaBlurVolumePass"; }

    void SetUpMyPass(const engine::RenderTargetIdentifier& source) { Source = source; }
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    const engine::RenderTargetIdentifier& getSource() const { return Source; }
    void setSource(const engine::RenderTargetIdentifier& source) { Source = source; }

    engine::MaterialPtr myMat;
    std::string name;  // the command buffer's
    engine::RenderTargetIdentifier Source;
    engine::RenderTargetIdentifier BlurTex;
    engine::RenderTargetIdentifier Temp1;
    engine::RenderTargetIdentifier Temp2;
    int ssW = 0;
    int ssH = 0;
    RadiaBlurGlobal* m_RadiaBlurGlobal = nullptr;  // in the stack of the camera drawn last
};

// A float truncated toward zero, held to the int range (NaN reads as 0).
int truncateToInt(float value);
