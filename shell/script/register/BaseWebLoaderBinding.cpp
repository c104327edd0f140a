// BaseWebLoader, a global class. An error of its callback passes out of tick to the script that
// ticked it.
#include "engine/script/Binding.h"
#include "shell/res/BaseWebLoader.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

void registerBaseWebLoader(engine::script::ScriptState& state) {
    state.beginClass<BaseWebLoader>("BaseWebLoader")
        .constructor<>()
        .method<&BaseWebLoader::doLoad>("doLoad")
        .method<&BaseWebLoader::tick>("tick")
        .method<&BaseWebLoader::dispose>("dispose")
        .var<&BaseWebLoader::downLoadtate>("downLoadtate")
        .var<&BaseWebLoader::isComplete>("isComplete")
        .end();
}

}  // namespace LuaFramework
