// Cameras, renderers and the render pipeline's settings objects.
#include "engine/core/Bounds.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/MeshRenderer.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/pipeline/ScriptableRendererFeature.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

// Exposes cameras, renderers, bounds and the render pipeline's settings objects to scripts. The
// enum ranges come first because the camera's setters take CameraType and CameraClearFlags as
// typed arguments, while their getters hand back plain numbers. Simple fields are bound directly
// with var; values that need a conversion or a call go through property or readonly. Lists of
// features and renderer data are returned by value, so a script receives a copy of the list whose
// entries are shared with the engine.
template <>
struct EnumRange<CameraType> {
    // Game and Reflection must stay the lowest and highest camera types for this range to cover
    // the enum.
    static constexpr CameraType first = CameraType::Game, last = CameraType::Reflection;
};

// Read together with the clearFlags property of Engine.Camera, whose setter takes this enum.
template <>
struct EnumRange<CameraClearFlags> {
    // The ends are Skybox and Nothing; SolidColor and Depth, the other two flags offered as
    // constants below, are not listed here.
    static constexpr CameraClearFlags first = CameraClearFlags::Skybox, last = CameraClearFlags::Nothing;
};

// Renderer is described before the mesh and sprite renderers that build on it. Behaviour,
// Component and Object, used as bases here, come from registerSceneClasses.
void registerRenderingClasses(ScriptState& state) {
    // Scripts can write the center and extents, while size, min and max are read-only. Equality
    // goes through the C++ operator, so two separate Bounds values with equal contents compare by
    // value.
    state.beginClass<Bounds>("Engine.Bounds")
        .staticMethod<[](Vec3 center, Vec3 size) {
            // Scripts pass the full size but Bounds stores half of it on each axis: a size of (2,
            // 4, 6) gives extents of (1, 2, 3).
            return Bounds{center, size * 0.5f};
        }>("New")
        .var<&Bounds::center>("center")
        .var<&Bounds::extents>("extents")
        .readonly<&Bounds::size>("size")
        .readonly<&Bounds::min>("min")
        .readonly<&Bounds::max>("max")
        .method<&Bounds::contains>("Contains")
        .metamethod<[](const Bounds& a, const Bounds& b) { return a == b; }>("__eq")
        .end();

    // Clear flags and camera type read as int, to be compared with the Clear and Type constants at
    // the end of this chain. The culling mask setter takes a wrapping 32-bit value because a mask
    // with the top bit set does not fit a signed integer as a number; all 32 bits set is
    // 4294967295 unsigned and -1 signed. The main camera and the list of cameras are static
    // methods, so each call asks Camera again.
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
        .property<[](const Camera& c) { return static_cast<int>(c.clearFlags); },
                  [](Camera& c, CameraClearFlags flags) { c.clearFlags = flags; }>("clearFlags")
        .var<&Camera::targetTexture>("targetTexture")
        .var<&Camera::rect>("rect")
        .var<&Camera::depthTextureMode>("depthTextureMode")
        .property<[](const Camera& c) { return static_cast<int>(c.cameraType); },
                  [](Camera& c, CameraType type) { c.cameraType = type; }>("cameraType")
        .property<[](const Camera& c) { return c.aspect(); }, &Camera::setAspect>("aspect")
        .method<&Camera::resetAspect>("ResetAspect")
        .readonly<&Camera::targetWidth>("pixelWidth")
        .readonly<&Camera::targetHeight>("pixelHeight")
        .method<&Camera::worldToViewportPoint>("WorldToViewportPoint")
        .readonly<&Camera::worldToCameraMatrix>("worldToCameraMatrix")
        .readonly<[](const Camera& c) { return c.projectionMatrix(); }>("projectionMatrix")
        .method<&Camera::render>("Render")
        .staticMethod<[]() { return Camera::main(); }>("main")
        .staticMethod<[]() { return Camera::allCameras(); }>("GetAllCameras")
        .constant("ClearSkybox", static_cast<int>(CameraClearFlags::Skybox))
        .constant("ClearSolidColor", static_cast<int>(CameraClearFlags::SolidColor))
        .constant("ClearDepth", static_cast<int>(CameraClearFlags::Depth))
        .constant("ClearNothing", static_cast<int>(CameraClearFlags::Nothing))
        .constant("DepthTextureNone", static_cast<int>(DepthTextureNone))
        .constant("DepthTextureDepth", static_cast<int>(DepthTextureDepth))
        .constant("TypeGame", static_cast<int>(CameraType::Game))
        .constant("TypeSceneView", static_cast<int>(CameraType::SceneView))
        .constant("TypePreview", static_cast<int>(CameraType::Preview))
        .constant("TypeReflection", static_cast<int>(CameraType::Reflection))
        .end();

    // The names material and sharedMaterial are bound to the same getter and setter. Writing
    // material from a script therefore sets the shared material, and no copy for the single
    // renderer is made by this binding.
    state.beginClass<Renderer>("Engine.Renderer")
        .base<Behaviour>()
        .property<&Renderer::materials, &Renderer::setMaterials>("materials")
        .property<&Renderer::sharedMaterial, &Renderer::setSharedMaterial>("sharedMaterial")
        .property<&Renderer::sharedMaterial, &Renderer::setSharedMaterial>("material")
        .readonly<&Renderer::isVisible>("isVisible")
        .readonly<&Renderer::bounds>("bounds")
        .end();

    // The mesh is a plain field, so assigning it runs no setter; materials and bounds come from
    // Renderer.
    state.beginClass<MeshRenderer>("Engine.MeshRenderer")
        .base<Renderer>()
        .var<&MeshRenderer::mesh>("mesh")
        .end();

    // Sprite, color and the flips are plain fields, but the sorting order goes through its setter,
    // so code added to setSortingOrder also runs for script writes.
    state.beginClass<SpriteRenderer>("Engine.SpriteRenderer")
        .base<Renderer>()
        .var<&SpriteRenderer::sprite>("sprite")
        .var<&SpriteRenderer::color>("color")
        .var<&SpriteRenderer::flipX>("flipX")
        .var<&SpriteRenderer::flipY>("flipY")
        .property<[](const SpriteRenderer& r) { return r.sortingOrder(); },
                  [](SpriteRenderer& r, int order) { r.setSortingOrder(order); }>("sortingOrder")
        .end();

    // Its base is Component and not Behaviour, so scripts find no enabled property on it. The
    // volume layer mask is a bit pattern and is taken in wrapping form, like the camera's culling
    // mask.
    state.beginClass<AdditionalCameraData>("Engine.Rendering.Universal.AdditionalCameraData")
        .base<Component>()
        .var<&AdditionalCameraData::renderPostProcessing>("renderPostProcessing")
        .var<&AdditionalCameraData::renderShadows>("renderShadows")
        .var<&AdditionalCameraData::requiresDepthTexture>("requiresDepthTexture")
        .var<&AdditionalCameraData::requiresColorTexture>("requiresColorTexture")
        .property<&AdditionalCameraData::volumeLayerMask,
                  [](AdditionalCameraData& d, Wrapping<int32_t> mask) { d.volumeLayerMask = mask; }>(
            "volumeLayerMask")
        .end();

    // Features are handed out as shared pointers by the renderer data below, through
    // rendererFeatures and GetFeature.
    state.beginClass<ScriptableRendererFeature>("Engine.Rendering.ScriptableRendererFeature")
        .base<Object>()
        .readonly<&ScriptableRendererFeature::isActive>("isActive")
        .method<&ScriptableRendererFeature::SetActive>("SetActive")
        .method<&ScriptableRendererFeature::Create>("Create")
        .end();

    // Adding to or removing from the list read through rendererFeatures changes the script's copy
    // only, since the lambda returns the vector by value.
    state.beginClass<ScriptableRendererData>("Engine.Rendering.ScriptableRendererData")
        .base<Object>()
        .readonly<[](const ScriptableRendererData& d) {
            // The size is cast from size_t so that scripts receive an ordinary int.
            return static_cast<int>(d.rendererFeatures.size());
        }>("rendererFeatureCount")
        .readonly<[](const ScriptableRendererData& d) { return d.rendererFeatures; }>("rendererFeatures")
        // The first feature of that name, or nil.
        .method<[](const ScriptableRendererData& d, const std::string& name) {
            // Empty slots are skipped before the name is read. With the slots empty, Fog, Fog, a
            // search for Fog returns the second slot, and the later duplicate is not reached.
            for (const auto& f : d.rendererFeatures)
                if (f && f->name() == name) return f;
            // The return type of the lambda is deduced, so both returns must have the same type.
            // An empty shared pointer is needed here; a bare nullptr would not compile.
            return std::shared_ptr<ScriptableRendererFeature>();
        }>("GetFeature")
        .end();

    // The data list is returned by value, as the feature list is. Render scale goes through its
    // setter, so whatever limits that setter applies also hold for scripts.
    state.beginClass<RenderPipelineAsset>("Engine.Rendering.RenderPipelineAsset")
        .base<Object>()
        .readonly<[](const RenderPipelineAsset& a) { return static_cast<int>(a.rendererDataList().size()); }>(
            "rendererDataCount")
        .readonly<[](const RenderPipelineAsset& a) { return a.rendererDataList(); }>("rendererDataList")
        .property<&RenderPipelineAsset::renderScale, &RenderPipelineAsset::setRenderScale>("renderScale")
        .end();
}

}  // namespace engine::script
