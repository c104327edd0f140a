#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

void registerEngineClasses(ScriptState& state) {
    registerMathClasses(state);
    registerSceneClasses(state);
    registerAppClasses(state);
    registerStreamClasses(state);
    registerAssetClasses(state);
    registerUiClasses(state);
    registerRenderTextureClasses(state);
    registerShaderClasses(state);
    registerMeshClasses(state);
    registerRenderingClasses(state);
    registerVolumeClasses(state);
}

}  // namespace engine::script
