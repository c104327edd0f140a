// Cameras and the render pipeline's settings objects.
#include "engine/gfx/Camera.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

void registerRenderingClasses(ScriptState& state) {
    state.beginClass<Camera>("Engine.Camera")
        .base<Behaviour>()
        .property<&Camera::depth, &Camera::setDepth>("depth")
        .property<&Camera::cullingMask, [](Camera& c, Wrapping<int32_t> mask) { c.cullingMask = mask; }>(
            "cullingMask")  // masks are bit patterns: 0xFFFFFFFF is every layer
        .var<&Camera::backgroundColor>("backgroundColor")
        .var<&Camera::orthographic>("orthographic")
        .var<&Camera::orthographicSize>("orthographicSize")
        .var<&Camera::fieldOfView>("fieldOfView")
        .var<&Camera::nearClipPlane>("nearClipPlane")
        .var<&Camera::farClipPlane>("farClipPlane")
        .staticMethod<[]() { return Camera::main(); }>("main")
        .end();

    state.beginClass<AdditionalCameraData>("Engine.Rendering.Universal.AdditionalCameraData")
        .base<Component>()
        .var<&AdditionalCameraData::renderPostProcessing>("renderPostProcessing")
        .var<&AdditionalCameraData::renderShadows>("renderShadows")
        .var<&AdditionalCameraData::requiresDepthTexture>("requiresDepthTexture")
        .var<&AdditionalCameraData::requiresColorTexture>("requiresColorTexture")
        .property<&AdditionalCameraData::volumeLayerMask,
                  [](AdditionalCameraData& d, Wrapping<int32_t> mask) { d.volumeLayerMask = mask; }>("volumeLayerMask")
        .end();

    state.beginClass<ScriptableRendererData>("Engine.Rendering.ScriptableRendererData")
        .base<Object>()
        .readonly<[](const ScriptableRendererData& d) { return static_cast<int>(d.rendererFeatures.size()); }>(
            "rendererFeatureCount")
        .end();

    state.beginClass<RenderPipelineAsset>("Engine.Rendering.RenderPipelineAsset")
        .base<Object>()
        .readonly<[](const RenderPipelineAsset& a) { return static_cast<int>(a.rendererDataList().size()); }>(
            "rendererDataCount")
        .end();
}

}  // namespace engine::script
