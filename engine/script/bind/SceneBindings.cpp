// Scene objects, components and transforms: engine objects, reached through weak
// handles, so a destroyed one raises when a script uses it.
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"

namespace engine::script {

namespace {

// The first living component of `go` that is (or derives from) the given class.
Component* findComponent(const GameObject& go, ClassRef cls) {
    // The search follows the order of the component list, so with two matching components the
    // earlier one wins.
    for (const auto& c : go.components()) {
        // The list can still hold components that are no longer alive; these must not be handed to
        // a script.
        if (!c->alive()) continue;
        const Component& component = *c;  // typeid of a plain reference: no call inside it
        // The lookup uses the object's real class, not Component. It can give null, in which case
        // the component is passed over even if its C++ base would match.
        const detail::TypeInfo* dynamic = detail::registeredDynamicType(typeid(component));
        // Casting to void pointer yields the address of the complete object, which is the one that
        // belongs with the type found through typeid. The Component pointer could lie at another
        // offset inside it, so passing that to castTo would be wrong. The result of castTo is used
        // only as a yes or no.
        if (dynamic && detail::castTo(dynamic, dynamic_cast<void*>(c.get()), cls.type)) return c.get();
    }
    // Finding nothing is a normal result and raises no error.
    return nullptr;
}

// Applies the same test as findComponent but gathers each match, in list order. A change to the
// matching rule has to be made in both, or GetComponent and GetComponents would disagree.
std::vector<Component*> findComponents(const GameObject& go, ClassRef cls) {
    std::vector<Component*> out;
    for (const auto& c : go.components()) {
        // Components that are no longer alive are left out, so the result can be shorter than the
        // component list.
        if (!c->alive()) continue;
        const Component& component = *c;  // typeid of a plain reference: no call inside it
        const detail::TypeInfo* dynamic = detail::registeredDynamicType(typeid(component));
        // A class matches its derived classes too: asking for Collider also collects a
        // BoxCollider.
        if (dynamic && detail::castTo(dynamic, dynamic_cast<void*>(c.get()), cls.type))
            out.push_back(c.get());
    }
    // With no match the vector is empty, so callers get an empty list and not null.
    return out;
}

// Creation is left to a factory looked up by class, so this function needs no knowledge of the
// concrete component types.
Component* addComponent(GameObject& go, ClassRef cls) {
    detail::ComponentFactory factory = detail::componentFactory(cls.type);
    // A class may be known to scripts and still have no factory. Raising here stops the null
    // factory from being called.
    if (!factory) throw ScriptError(cls.type->name + " cannot be added by scripts");
    // The static cast makes no run-time check, so it relies on the factory having made a
    // Component.
    return static_cast<Component*>(factory(&go));
}

}  // namespace

// The order runs from base to derived: Object, Component, Behaviour, Transform and RectTransform,
// then GameObject, which builds on Object. The other registration functions use several of these
// as bases.
void registerSceneClasses(ScriptState& state) {
    // Both destroy calls accept an Object, so a script can pass a component as well as a game
    // object. DontDestroyOnLoad accepts a GameObject only.
    state.beginClass<Object>("Engine.Object")
        .property<&Object::name, &Object::setName>("name")
        .method<&Object::instanceId>("GetInstanceID")
        .staticMethod<[](Object* o) { GameObject::destroy(o); }>("Destroy")
        .staticMethod<[](Object* o) { GameObject::destroyImmediate(o); }>("DestroyImmediate")
        .staticMethod<[](GameObject* o) { GameObject::dontDestroyOnLoad(o); }>("DontDestroyOnLoad")
        .end();

    // GetComponent searches the game object that owns this component, so it can find siblings and
    // also the component itself. The component must be attached to a game object.
    state.beginClass<Component>("Engine.Component")
        .base<Object>()
        .readonly<&Component::gameObject>("gameObject")
        .readonly<&Component::transform>("transform")
        .method<[](const Component& c, ClassRef cls) { return findComponent(*c.gameObject(), cls); }>(
            "GetComponent")
        .end();

    state.beginClass<Behaviour>("Engine.Behaviour")
        .base<Component>()
        .property<&Behaviour::enabled, &Behaviour::setEnabled>("enabled")
        .readonly<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled")
        .end();

    // The parent property and the short form of SetParent call setParent with one argument inside
    // a lambda, because a pointer to a member function does not carry default arguments. The
    // second form of SetParent exposes the full parameter list.
    state.beginClass<Transform>("Engine.Transform")
        .base<Component>()
        .property<&Transform::position, &Transform::setPosition>("position")
        .property<&Transform::localPosition, &Transform::setLocalPosition>("localPosition")
        .property<&Transform::rotation, &Transform::setRotation>("rotation")
        .property<&Transform::localRotation, &Transform::setLocalRotation>("localRotation")
        .property<&Transform::localScale, &Transform::setLocalScale>("localScale")
        .readonly<&Transform::lossyScale>("lossyScale")
        .property<&Transform::parent, [](Transform& t, Transform* p) { t.setParent(p); }>("parent")
        .readonly<&Transform::childCount>("childCount")
        .method<[](Transform& t, Transform* p) { t.setParent(p); }, &Transform::setParent>("SetParent")
        .method<[](const Transform& t, int index) {
            // Indexes count from zero, unlike Lua's own tables. With three children 0, 1 and 2 are
            // accepted, while -1 and 3 raise before child is called.
            if (index < 0 || index >= t.childCount()) throw ScriptError("child index out of range");
            return t.child(index);
        }>("GetChild")
        .method<&Transform::find>("Find")
        .method<&Transform::root>("GetRoot")
        .method<&Transform::isChildOf>("IsChildOf")
        .method<&Transform::siblingIndex>("GetSiblingIndex")
        .method<&Transform::setSiblingIndex>("SetSiblingIndex")
        .method<&Transform::setAsLastSibling>("SetAsLastSibling")
        .method<&Transform::setAsFirstSibling>("SetAsFirstSibling")
        .method<&Transform::transformPoint>("TransformPoint")
        .method<&Transform::inverseTransformPoint>("InverseTransformPoint")
        .method<&Transform::transformDirection>("TransformDirection")
        .end();

    // Position, parent and child methods come from Transform; only the rectangle's own layout
    // values are added, and the resulting rect is read-only.
    state.beginClass<RectTransform>("Engine.RectTransform")
        .base<Transform>()
        .property<&RectTransform::anchorMin, &RectTransform::setAnchorMin>("anchorMin")
        .property<&RectTransform::anchorMax, &RectTransform::setAnchorMax>("anchorMax")
        .property<&RectTransform::pivot, &RectTransform::setPivot>("pivot")
        .property<&RectTransform::sizeDelta, &RectTransform::setSizeDelta>("sizeDelta")
        .property<&RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition>("anchoredPosition")
        .readonly<&RectTransform::rect>("rect")
        .method<&RectTransform::setSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
        .end();

    // The component functions above are bound directly as methods, since their first parameter is
    // the game object they act on. New works with or without a name. Active state is read through
    // two properties, but changed only with SetActive.
    state.beginClass<GameObject>("Engine.GameObject")
        .base<Object>()
        .staticMethod<[]() { return GameObject::create(); },
                      [](std::string name) { return GameObject::create(std::move(name)); }>("New")
        .staticMethod<[](std::string name) { return GameObject::createUI(std::move(name)); }>("NewUI")
        .staticMethod<[](std::string_view name) { return GameObject::find(name); }>("Find")
        .readonly<&GameObject::transform>("transform")
        .property<&GameObject::tag, &GameObject::setTag>("tag")
        .property<&GameObject::layer, [](GameObject& go, Layer layer) { go.setLayer(layer); }>("layer")
        .readonly<&GameObject::activeSelf>("activeSelf")
        .readonly<&GameObject::activeInHierarchy>("activeInHierarchy")
        .method<&GameObject::setActive>("SetActive")
        .method<&GameObject::compareTag>("CompareTag")
        .method<&findComponent>("GetComponent")
        .method<&findComponents>("GetComponents")
        .method<&addComponent>("AddComponent")
        .method<&GameObject::sendMessage>("SendMessage")
        .end();
}

}  // namespace engine::script
