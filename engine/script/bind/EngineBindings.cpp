/*
 * Runs the registration groups one after another on the same state; a group whose classes name a
 * base must come after the group that registers that base.
 */
#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

void registerEngineClasses(ScriptState& state) {
    registerMathClasses(state);
    registerSceneClasses(state);
    registerAppClasses(state);
    registerStreamClasses(state);
    registerAssetClasses(state);
    registerUiClasses(state);
    registerEventClasses(state);
    registerRenderTextureClasses(state);
    registerShaderClasses(state);
    registerMeshClasses(state);
    registerRenderingClasses(state);
    registerVolumeClasses(state);
    registerPhysicsClasses(state);
}

}  // namespace engine::script
