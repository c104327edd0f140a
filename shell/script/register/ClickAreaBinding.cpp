#include "engine/script/Binding.h"
#include "engine/ui/Graphic.h"
#include "shell/script/register/ShellBindings.h"
#include "shell/ui/ClickArea.h"

namespace LuaFramework {

// Beside the engine's UI classes.
void registerClickArea(engine::script::ScriptState& state) {
    state.beginClass<ClickArea>("Engine.UI.ClickArea").base<engine::ui::Graphic>().end();
}

}  // namespace LuaFramework
