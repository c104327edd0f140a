// Driver, the boot object's component: its screenshot request, frame-rate overlay and
// render-pipeline handles and the download manager.
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/script/Binding.h"
#include "shell/boot/Driver.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerDriver(engine::script::ScriptState& state) {
    state.beginClass<Driver>("Driver")
        .base<engine::Behaviour>()
        .method<&Driver::startScreenShot>("startScreenShot")
        .var<&Driver::isShowFPS>("isShowFPS")
        .var<&Driver::fileLoaderManager>("fileLoaderManager")
        .property<[](const Driver& d) { return d.currentPipeline.get(); },
                  [](Driver& d, engine::RenderPipelineAsset* p) {
                      d.currentPipeline = p ? p->shared_from_this() : nullptr;
                  }>("currentPipeline")
        .property<[](const Driver& d) { return d.currentRendererData.get(); },
                  [](Driver& d, engine::ScriptableRendererData* r) {
                      d.currentRendererData = r ? r->shared_from_this() : nullptr;
                  }>("currentRendererData")
        .end();
}

}  // namespace LuaFramework
