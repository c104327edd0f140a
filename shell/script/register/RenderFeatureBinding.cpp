// The shell's renderer features: their settings as properties; a change rebuilds the feature.
#include "engine/script/Binding.h"
#include "shell/render/pipeline/CameraBlurRenderFeature.h"
#include "shell/render/pipeline/RadiaBlurVolumeFeature.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerRenderFeatures(engine::script::ScriptState& state) {
    using engine::script::Wrapping;
    // The material can be read but not replaced by scripts. The event lives in the nested settings
    // object, so it needs an accessor pair, and the script still sees it as a direct member.
    state.beginClass<CameraBlurRenderFeature>("CameraBlurRenderFeature")
        .base<engine::ScriptableRendererFeature>()
        .readonly<&CameraBlurRenderFeature::m_BlurMaterial>("m_BlurMaterial")
        .property<[](const CameraBlurRenderFeature& f) { return f.settings.m_renderPassEvent; },
                  [](CameraBlurRenderFeature& f, Wrapping<int32_t> event) {
                      // The parameter is a Wrapping integer, which converts to the plain field
                      // type on assignment.
                      f.settings.m_renderPassEvent = event;
                      // Must follow the store: the rebuild works from the settings as they are at
                      // this moment, and in the reverse order it would take the old value.
                      f.settingsChanged();
                  }>("m_renderPassEvent")
        .end();

    // Here the settings are direct members of the feature, but each setter keeps the same order of
    // store, then settingsChanged. No setter compares old and new, so assigning all three
    // properties notifies three times, even with equal values.
    state.beginClass<RadiaBlurVolumeFeature>("RadiaBlurVolumeFeature")
        .base<engine::ScriptableRendererFeature>()
        .property<[](const RadiaBlurVolumeFeature& f) { return f.PassName; },
                  [](RadiaBlurVolumeFeature& f, std::string name) {
                      f.PassName = std::move(name);
                      f.settingsChanged();
                  }>("PassName")
        .property<[](const RadiaBlurVolumeFeature& f) { return f.RadialBlurMat; },
                  [](RadiaBlurVolumeFeature& f, std::shared_ptr<engine::Material> material) {
                      // The feature takes over the passed reference and so shares ownership of the
                      // material with whoever else holds it.
                      f.RadialBlurMat = std::move(material);
                      f.settingsChanged();
                  }>("RadialBlurMat")
        .property<[](const RadiaBlurVolumeFeature& f) { return f.renderPassEvent; },
                  [](RadiaBlurVolumeFeature& f, Wrapping<int32_t> event) {
                      f.renderPassEvent = event;
                      f.settingsChanged();
                  }>("renderPassEvent")
        .end();
}

}  // namespace LuaFramework
