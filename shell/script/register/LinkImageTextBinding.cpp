// The rich-text components with links and inline images, and their link-click events.
#include "engine/script/Binding.h"
#include "engine/ui/PointerEventData.h"
#include "shell/script/register/ShellBindings.h"
#include "shell/ui/LinkImageText.h"
#include "shell/ui/LinkImageTextII.h"

namespace LuaFramework {

namespace {

using GameLib::ui::HrefClickEvent;
using GameLib::ui::HrefClickEventII;
using GameLib::ui::LinkImageText;
using GameLib::ui::LinkImageTextII;
using Listener = engine::ui::UIEvent<int>::Listener;
using LuaListener = engine::script::detail::LuaCallback<void(int)>;

// The members of both click events. Lua functions compare by identity; a native callable matches
// nothing.
template <class E>
void addListener(E& e, Listener listener) {
    // The listener is an owned copy, moved into the event. No check for duplicates is made at this
    // point.
    e.addListener(std::move(listener));
}
template <class E>
void removeListener(E& e, const Listener& listener) {
    // target yields a pointer only if the stored callable is exactly a LuaListener, and null for
    // any other type. This is how a Lua function is told from a native one.
    const LuaListener* wanted = listener.template target<LuaListener>();
    // Without a Lua function there is nothing to compare by, so the event is left unchanged.
    if (!wanted) return;
    // Callable wrappers have no equality of their own, so the comparison reaches into each one for
    // the Lua function it holds. Two wrappers made from the same function therefore match,
    // although they are different objects.
    e.removeListenerIf([&](const Listener& l) {
        const LuaListener* lua = l.template target<LuaListener>();
        // The null test comes first because native listeners may sit in the same event; they give
        // a null pointer here and are kept.
        return lua && lua->function == wanted->function;
    });
}
template <class E>
void removeAllListeners(E& e) {
    e.removeAllListeners();
}
template <class E>
void invoke(E& e, int link) {
    e.invoke(link);
}
template <class E>
void registerEvent(engine::script::ScriptState& state, const char* name) {
    // The builder's type depends on E, so each member template called on it needs the template
    // keyword to parse.
    state.beginClass<E>(name)
        .template constructor<>()
        .template method<&addListener<E>>("AddListener")
        .template method<&removeListener<E>>("RemoveListener")
        .template method<&removeAllListeners<E>>("RemoveAllListeners")
        .template method<&invoke<E>>("Invoke")
        .end();
}

template <class T>
float preferredWidth(T& t) {
    // Bound as a read-only property, so scripts read it like a field although a method call stands
    // behind it.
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
    // Both event types get the same members from one template, yet they remain separate script
    // classes with their own names.
    registerEvent<HrefClickEventII>(state, "GameLib.ui.HrefClickEventII");
    registerEvent<HrefClickEvent>(state, "GameLib.ui.HrefClickEvent");

    // onLinkClick goes through its accessors, so assigning it runs setOnLinkClick. The members
    // bound with var are written straight into the field, with no code run on the change.
    state.beginClass<LinkImageText>("GameLib.ui.LinkImageText")
        .base<engine::ui::Text>()
        .method<&setVerticesDirty<LinkImageText>>("SetVerticesDirty")
        .method<&LinkImageText::OnPointerClick>("OnPointerClick")
        .var<&LinkImageText::m_positionList>("m_positionList")
        .var<&LinkImageText::funLoadSprite>("funLoadSprite")
        .var<&LinkImageText::textHeight>("textHeight")
        .property<&LinkImageText::onLinkClick, &LinkImageText::setOnLinkClick>("onLinkClick")
        .readonly<&preferredHeight<LinkImageText>>("preferredHeight")
        .readonly<&preferredWidth<LinkImageText>>("preferredWidth")
        .end();

    // The base is Text, not LinkImageText, so nothing is inherited from the registration above and
    // the shared members are listed again. A member added to both components has to be added in
    // both lists. Only this class has the swallow switch and the pointer down and up handlers.
    state.beginClass<LinkImageTextII>("GameLib.ui.LinkImageTextII")
        .base<engine::ui::Text>()
        .method<&setVerticesDirty<LinkImageTextII>>("SetVerticesDirty")
        .method<&LinkImageTextII::OnPointerClick>("OnPointerClick")
        .method<&LinkImageTextII::setIsSwallow>("setIsSwallow")
        .method<&LinkImageTextII::OnPointerDown>("OnPointerDown")
        .method<&LinkImageTextII::OnPointerUp>("OnPointerUp")
        .var<&LinkImageTextII::m_positionList>("m_positionList")
        .var<&LinkImageTextII::funLoadSprite>("funLoadSprite")
        .var<&LinkImageTextII::textHeight>("textHeight")
        .property<&LinkImageTextII::onLinkClick, &LinkImageTextII::setOnLinkClick>("onLinkClick")
        .readonly<&preferredHeight<LinkImageTextII>>("preferredHeight")
        .readonly<&preferredWidth<LinkImageTextII>>("preferredWidth")
        .end();
}

}  // namespace LuaFramework
