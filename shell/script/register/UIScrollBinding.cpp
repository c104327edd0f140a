/*
 * Registers the scroll content with its two change callbacks as assignable fields, and the scroll
 * view with nothing beyond its base.
 */
#include "engine/script/Binding.h"
#include "engine/ui/UIEvent.h"
#include "shell/script/register/ShellBindings.h"
#include "shell/ui/UIScrollContent.h"
#include "shell/ui/UIScrollView.h"

namespace LuaFramework {

void registerUIScroll(engine::script::ScriptState& state) {
    using GameLib::ui::UIScrollContent;
    using GameLib::ui::UIScrollView;
    state.beginClass<UIScrollContent>("GameLib.ui.UIScrollContent")
        .base<engine::Behaviour>()
        .var<&UIScrollContent::onSizeChange>("onSizeChange")
        .var<&UIScrollContent::onPositionChange>("onPositionChange")
        .end();

    // Even without members of its own, the view gets a named script class and the members of
    // Behaviour.
    state.beginClass<UIScrollView>("GameLib.ui.UIScrollView").base<engine::Behaviour>().end();
}

}  // namespace LuaFramework
