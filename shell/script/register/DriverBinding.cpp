// Driver, the boot object's component: its screenshot request, frame-rate overlay and
// render-pipeline handles and the download manager.
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/script/Binding.h"
#include "shell/boot/Driver.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerDriver(engine::script::ScriptState& state) {
    // The two render handles go through accessor pairs because their stored form is read with
    // get(), while the flag and the download manager are bound as plain fields.
    state.beginClass<Driver>("Driver")
        .base<engine::Behaviour>()
        .method<&Driver::startScreenShot>("startScreenShot")
        .var<&Driver::isShowFPS>("isShowFPS")
        .var<&Driver::fileLoaderManager>("fileLoaderManager")
        .property<[](const Driver& d) { return d.currentPipeline.get(); },
                  [](Driver& d, std::shared_ptr<engine::RenderPipelineAsset> p) {
                      // The setter takes its shared pointer by value and moves it on, so the
                      // driver takes over that reference without a further count change. Nothing
                      // else runs here: the assignment only stores the handle.
                      d.currentPipeline = std::move(p);
                  }>("currentPipeline")
        .property<[](const Driver& d) { return d.currentRendererData.get(); },
                  [](Driver& d, std::shared_ptr<engine::ScriptableRendererData> r) {
                      // Stored like the pipeline, but on its own: setting one of the two handles
                      // leaves the other as it was.
                      d.currentRendererData = std::move(r);
                  }>("currentRendererData")
        .end();
}

}  // namespace LuaFramework
