/*
 * Keeps one blur pass and lends it to the renderer: Create builds it from the current settings,
 * and AddRenderPasses points it at the camera's colour target and queues it. The pass holds what
 * Create copied, so settings read later reach it only through another Create.
 */
#include "shell/render/pipeline/RadiaBlurVolumeFeature.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/pipeline/FeatureSettings.h"
#include "engine/pipeline/ScriptableRenderer.h"

void RadiaBlurVolumeFeature::Create() {
    m_ScriptablePass = std::make_shared<RadiaBlurVolumePass>();
    m_ScriptablePass->renderPassEvent = renderPassEvent;
    m_ScriptablePass->name = PassName;
    m_ScriptablePass->myMat = RadialBlurMat;
}

void RadiaBlurVolumeFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
    if (!RadialBlurMat) {
        engine::Engine::current().log().error(kMissingMaterial);
        return;
    }
    // Until Create has run there is no pass to queue.
    if (!m_ScriptablePass) return;
    m_ScriptablePass->SetUpMyPass(renderer.cameraColorTarget());
    renderer.EnqueuePass(m_ScriptablePass);
}

void RadiaBlurVolumeFeature::readSettings(const nlohmann::json& json) {
    engine::FeatureSettings in(json);
    in.read("PassName", PassName);
    in.read("RadialBlurMat", RadialBlurMat);
    in.read("renderPassEvent", renderPassEvent);
    in.done();
}
