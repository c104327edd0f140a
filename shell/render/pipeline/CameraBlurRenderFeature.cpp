/*
 * Create builds one pass from the shader's material and the configured event, and AddRenderPasses
 * hands that same pass to the renderer for each camera it accepts. The event is copied into the
 * pass only in Create, so settings read later take effect at the next Create. Until Create has run
 * there is no pass and nothing is enqueued.
 */
#include "shell/render/pipeline/CameraBlurRenderFeature.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/gfx/Shader.h"
#include "engine/pipeline/FeatureSettings.h"
#include "engine/pipeline/ScriptableRenderer.h"

void CameraBlurRenderFeature::Create() {
    // Without the shader the blur degrades to plain copies; the missing material is reported.
    std::shared_ptr<engine::Shader> shader = engine::Shader::find(k_ShaderName);
    m_BlurMaterial = shader ? std::make_shared<engine::Material>(shader) : nullptr;
    if (!m_BlurMaterial) {
        engine::Engine::current().log().error(
            std::string("CameraBlurRenderFeature: no material, the shader ") + k_ShaderName + " is missing");
    }
    m_blurPass = std::make_shared<CameraBlurRenderPass>(m_BlurMaterial);
    m_blurPass->renderPassEvent = settings.m_renderPassEvent;
}

void CameraBlurRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                              engine::RenderingData& renderingData) {
    if (renderingData.cameraData.isSceneViewCamera() || !m_blurPass) return;
    // The pass is shared between cameras, so its target is set again before each enqueue.
    m_blurPass->SetUp(renderer.cameraColorTarget());
    renderer.EnqueuePass(m_blurPass);
}

void CameraBlurRenderFeature::readSettings(const nlohmann::json& json) {
    engine::FeatureSettings in(json);
    in.read("m_renderPassEvent", settings.m_renderPassEvent);
    in.done();
}
