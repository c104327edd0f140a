// The rich-text components with links and inline images, and their link-click events.
#include "engine/core/Engine.h"
#include "engine/script/Binding.h"
#include "shell/script/register/ShellBindings.h"
#include "shell/ui/LinkImageText.h"
#include "shell/ui/LinkImageTextII.h"

namespace LuaFramework {

namespace {

using GameLib::ui::HrefClickEvent;
using GameLib::ui::HrefClickEventII;
using GameLib::ui::LinkImageText;
using GameLib::ui::LinkImageTextII;
using Listener = HrefClickEventII::Listener;
using LuaListener = engine::script::detail::LuaCallback<void(int)>;

// Lua functions compare by identity; a native callable matches nothing.
void removeListener(HrefClickEventII& e, const Listener& listener) {
    const LuaListener* wanted = listener.target<LuaListener>();
    if (!wanted) return;
    e.removeListenersIf([&](const Listener& l) {
        const LuaListener* lua = l.target<LuaListener>();
        return lua && lua->function == wanted->function;
    });
}

void invoke(const HrefClickEventII& e, int link) {
    e.Invoke(link, engine::Engine::current().log());
}

template <class T>
float preferredWidth(T& t) {
    return t.preferredWidth();
}
template <class T>
float preferredHeight(T& t) {
    return t.preferredHeight();
}
template <class T>
void setVerticesDirty(T& t) {
    t.setVerticesDirty();
}

}  // namespace

void registerLinkImageText(engine::script::ScriptState& state) {
    state.beginClass<HrefClickEventII>("GameLib.ui.HrefClickEventII")
        .constructor<>()
        .method<&HrefClickEventII::AddListener>("AddListener")
        .method<&removeListener>("RemoveListener")
        .method<&HrefClickEventII::RemoveAllListeners>("RemoveAllListeners")
        .method<&invoke>("Invoke")
        .end();
    state.beginClass<HrefClickEvent>("GameLib.ui.HrefClickEvent").base<HrefClickEventII>().constructor<>().end();

    state.beginClass<LinkImageText>("GameLib.ui.LinkImageText")
        .base<engine::ui::Text>()
        .method<&setVerticesDirty<LinkImageText>>("SetVerticesDirty")
        .var<&LinkImageText::m_positionList>("m_positionList")
        .var<&LinkImageText::funLoadSprite>("funLoadSprite")
        .var<&LinkImageText::textHeight>("textHeight")
        .property<&LinkImageText::onLinkClick, &LinkImageText::setOnLinkClick>("onLinkClick")
        .readonly<&preferredHeight<LinkImageText>>("preferredHeight")
        .readonly<&preferredWidth<LinkImageText>>("preferredWidth")
        .end();

    state.beginClass<LinkImageTextII>("GameLib.ui.LinkImageTextII")
        .base<engine::ui::Text>()
        .method<&setVerticesDirty<LinkImageTextII>>("SetVerticesDirty")
        .method<&LinkImageTextII::setIsSwallow>("setIsSwallow")
        .var<&LinkImageTextII::m_positionList>("m_positionList")
        .var<&LinkImageTextII::funLoadSprite>("funLoadSprite")
        .var<&LinkImageTextII::textHeight>("textHeight")
        .property<&LinkImageTextII::onLinkClick, &LinkImageTextII::setOnLinkClick>("onLinkClick")
        .readonly<&preferredHeight<LinkImageTextII>>("preferredHeight")
        .readonly<&preferredWidth<LinkImageTextII>>("preferredWidth")
        .end();
}

}  // namespace LuaFramework
