#pragma once

#include "engine/gfx/Material.h"
#include "engine/pipeline/ScriptableRenderPass.h"

class CameraBlur;

// Blurs the camera's image by the volume stack's CameraBlur: at a quarter of its size, two
// separable passes of growing step, stretched back over the image.
class CameraBlurRenderPass : public engine::ScriptableRenderPass {
public:
    explicit CameraBlurRenderPass(engine::MaterialPtr blurMaterial);
    const char* typeName() const override { return "CameraBlurRenderPass"; }

    void SetUp(const engine::RenderTargetIdentifier& destination) { m_CamerColorTexture = destination; }
    void Configure(engine::CommandBuffer& cmd,
                   const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    engine::MaterialPtr m_BlurMaterial;
    CameraBlur* m_MyBlur = nullptr;  // in the stack of the camera drawn last
    engine::RenderTextureDescriptor m_OpaqueDesc;
    engine::RenderTargetIdentifier m_CamerColorTexture;
    engine::ProfilingSampler m_ProfilingSampler{"CameraBlur"};
};
