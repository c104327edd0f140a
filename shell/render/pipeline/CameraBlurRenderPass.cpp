/*
 * Records a downsampled blur into a command buffer: the camera image is shrunk into one temporary
 * target, bounced between that and a second one through the blur material, then stretched back
 * over the original. SetUp and Configure have to supply the target and the descriptor first,
 * because Execute reads both. Nothing is recorded when the component is absent or inactive.
 */
#include "shell/render/pipeline/CameraBlurRenderPass.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/gfx/Shader.h"
#include "engine/pipeline/ScriptableRenderContext.h"
#include "engine/pipeline/VolumeStack.h"
#include "shell/render/pipeline/CameraBlur.h"

namespace {

struct Ids {
    int rt1 = engine::Shader::propertyToID("_BlurRT1");
    int rt2 = engine::Shader::propertyToID("_BlurRT2");
    int offsets = engine::Shader::propertyToID("offsets");
};

const Ids& ids() {
    // Built on the first call, so the names are looked up once and not during static
    // initialisation.
    static const Ids i;
    return i;
}

}  // namespace

CameraBlurRenderPass::CameraBlurRenderPass(engine::MaterialPtr blurMaterial)
    : m_BlurMaterial(std::move(blurMaterial)) {}

void CameraBlurRenderPass::Configure(engine::CommandBuffer&,
                                     const engine::RenderTextureDescriptor& cameraTextureDescriptor) {
    m_OpaqueDesc = cameraTextureDescriptor;
    m_OpaqueDesc.msaaSamples = 1;
}

void CameraBlurRenderPass::Execute(engine::ScriptableRenderContext& context,
                                   engine::RenderingData& renderingData) {
    using engine::RenderTargetIdentifier;
    m_MyBlur = renderingData.volumeStack ? renderingData.volumeStack->get<CameraBlur>() : nullptr;
    if (!m_MyBlur || !m_MyBlur->active || !m_MyBlur->IsActive()) return;
    const float x = m_MyBlur->blurAmountX.value();
    const float y = m_MyBlur->blurAmountY.value();

    engine::PooledCommandBuffer cmd;
    {
        engine::ProfilingScope scope(*cmd, m_ProfilingSampler);
        // A target under 4 pixels still gets a one-pixel image rather than none.
        engine::RenderTextureDescriptor desc = m_OpaqueDesc;
        // Integer division rounds down: 1918 by 1080 becomes 479 by 270.
        desc.width = std::max(1, desc.width / 4);
        desc.height = std::max(1, desc.height / 4);
        desc.depthBufferBits = 0;
        desc.depthTexture = false;
        const Ids& id = ids();
        cmd->getTemporaryRT(id.rt1, desc, engine::FilterMode::Bilinear);
        cmd->getTemporaryRT(id.rt2, desc, engine::FilterMode::Bilinear);
        const RenderTargetIdentifier rt1 = RenderTargetIdentifier::temporary(id.rt1);
        const RenderTargetIdentifier rt2 = RenderTargetIdentifier::temporary(id.rt2);

        const engine::Screen& screen = engine::Engine::current().screen();
        const float W = static_cast<float>(screen.width()), H = static_cast<float>(screen.height());
        engine::Material* material = m_BlurMaterial.get();
        cmd->blit(m_CamerColorTexture, rt1);
        // The step is a fraction of the full screen, not of the small target: x = 3 on a
        // 1920-pixel screen gives 0.0015625. Commands run in recorded order, so each blit sees the
        // offsets set just before it.
        cmd->setGlobalVector(id.offsets, {x / W, 0, 0, 0});
        cmd->blit(rt1, rt2, material);
        cmd->setGlobalVector(id.offsets, {0, y / H, 0, 0});
        cmd->blit(rt2, rt1, material);
        // The second round starts from the blurred result and doubles the step, so 3 pixels become
        // 6 and the blur widens without further targets.
        cmd->setGlobalVector(id.offsets, {2 * x / W, 0, 0, 0});
        cmd->blit(rt1, rt2, material);
        cmd->setGlobalVector(id.offsets, {0, 2 * y / H, 0, 0});
        cmd->blit(rt2, rt1, material);
        // After an even number of material blits the result is back in rt1.
        cmd->blit(rt1, m_CamerColorTexture);
    }
    context.ExecuteCommandBuffer(*cmd);
}
