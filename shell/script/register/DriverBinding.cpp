// Driver, the boot object's component: its screenshot request and frame-rate overlay.
// fileLoaderManager, currentPipeline and currentRendererData join when the download
// manager and the render pipeline's settings classes are registered for scripts.
#include "engine/script/Binding.h"
#include "shell/boot/Driver.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerDriver(engine::script::ScriptState& state) {
    state.beginClass<Driver>("Driver")
        .base<engine::Behaviour>()
        .method<&Driver::startScreenShot>("startScreenShot")
        .var<&Driver::isShowFPS>("isShowFPS")
        .end();
}

}  // namespace LuaFramework
