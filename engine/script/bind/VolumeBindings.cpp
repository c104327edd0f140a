// Volumes, their profiles and components, and the typed parameters inside them. Components and
// parameters are shared with their profile or stack: a script's handle to a parameter keeps its
// component alive.
#include "engine/assets/AssetPackage.h"
#include "engine/gfx/Camera.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeManager.h"
#include "engine/pipeline/VolumeProfileFormat.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/VolumeParameterHandle.h"

namespace engine::script {

namespace {

// Exposes volumes, profiles, stacks and their typed parameters to scripts. Scripts name a
// component type by string, and typeNamed turns that string into the registered type or raises an
// error. Components found by raw pointer pass through shared, so that scripts hold them by shared
// ownership. Camera stacks are reached through stackOf, which asks the volume manager first and
// then reads the shared pointer from the camera's additional data.
const VolumeComponentType& typeNamed(const std::string& name) {
    const VolumeComponentType* type = VolumeComponentRegistry::find(name);
    // The error carries the requested name, so a misspelled type is reported as such and not
    // mistaken for a component that is merely absent.
    if (!type) throw ScriptError("no volume component type '" + name + "'");
    return *type;
}

// Null stays null, which lets a lookup that found nothing pass straight through. For a real
// pointer, shared_from_this joins the existing ownership; the component must already be held by a
// shared pointer, or the call throws.
std::shared_ptr<VolumeComponent> shared(VolumeComponent* c) {
    return c ? c->shared_from_this() : nullptr;
}

std::shared_ptr<VolumeStack> stackOf(Camera& camera) {
    // The result is ignored on purpose: the manager is asked first, and the owning pointer is then
    // read from the camera data.
    VolumeManager::of(camera.engine()).stackOf(camera);
    // Returning the shared pointer, and not a reference to the stack, gives the caller a share in
    // its lifetime.
    return AdditionalCameraData::of(camera)->volumeStack;
}

}  // namespace

// Parameter classes come first, then the components that contain them, then the profiles, volumes
// and stacks that hold components.
void registerVolumeClasses(ScriptState& state) {
    // The kind is copied into a string, so scripts see a readable name instead of an enum number.
    state.beginClass<VolumeParameter>("Engine.Rendering.VolumeParameter")
        .var<&VolumeParameter::overrideState>("overrideState")
        .readonly<[](const VolumeParameter& p) { return std::string(volumeParameterKindName(p.kind())); }>(
            "kind")
        .end();
    // Setting value and calling Override are two separate paths into the parameter, setValue and
    // override. The limits can be read but not changed from a script.
    state.beginClass<FloatParameter>("Engine.Rendering.FloatParameter")
        .base<VolumeParameter>()
        .property<&FloatParameter::value, &FloatParameter::setValue>("value")
        .readonly<&FloatParameter::min>("min")
        .readonly<&FloatParameter::max>("max")
        .method<[](FloatParameter& p, float v) { p.override(v); }>("Override")
        .end();
    // Adds no members: value, limits and Override all come from FloatParameter, which therefore
    // has to be described first.
    state.beginClass<MinFloatParameter>("Engine.Rendering.MinFloatParameter").base<FloatParameter>().end();
    state.beginClass<ClampedFloatParameter>("Engine.Rendering.ClampedFloatParameter")
        .base<FloatParameter>()
        .end();
    state.beginClass<BoolParameter>("Engine.Rendering.BoolParameter")
        .base<VolumeParameter>()
        .property<&BoolParameter::value, &BoolParameter::setValue>("value")
        .method<[](BoolParameter& p, bool v) { p.override(v); }>("Override")
        .end();
    state.beginClass<ColorParameter>("Engine.Rendering.ColorParameter")
        .base<VolumeParameter>()
        .property<&ColorParameter::value, &ColorParameter::setValue>("value")
        .method<[](ColorParameter& p, const Color& v) { p.override(v); }>("Override")
        .end();
    state.beginClass<IntParameter>("Engine.Rendering.IntParameter")
        .base<VolumeParameter>()
        .property<&IntParameter::value, &IntParameter::setValue>("value")
        .method<[](IntParameter& p, int v) { p.override(v); }>("Override")
        .end();

    // Components have no New here; a script obtains one from a profile or a stack.
    state.beginClass<VolumeComponent>("Engine.Rendering.VolumeComponent")
        .var<&VolumeComponent::active>("active")
        .readonly<[](const VolumeComponent& c) { return c.typeName(); }>("typeName")
        .readonly<[](const VolumeComponent& c) {
            // Copies the names into a vector of strings, so the list a script receives is separate
            // from the component's own.
            std::vector<std::string> names(c.parameterNames().begin(), c.parameterNames().end());
            return names;
        }>("parameterNames")
        .method<[](VolumeComponent& c, const std::string& name) {
            // An unknown parameter name gives null and so no handle, whereas an unknown component
            // type raises. The handle is built from both the component and the parameter because
            // the parameter lives inside the component.
            VolumeParameter* p = c.parameter(name);
            return p ? parameterHandle(c, *p) : nullptr;
        }>("GetParameter")
        .method<[](const VolumeComponent& c) { return c.IsActive(); }>("IsActive")
        .method<[](const VolumeComponent& c) { return c.IsTileCompatible(); }>("IsTileCompatible")
        .end();

    // Add, Get, Has and Remove resolve the type name first, so even Has raises for a name that is
    // not registered; false means a known type that the profile lacks.
    state.beginClass<VolumeProfile>("Engine.Rendering.VolumeProfile")
        .base<Object>()
        .staticMethod<[]() { return std::make_shared<VolumeProfile>(); }>("New")
        // The profile in a package's text entry; nil when there is none, an error when it is damaged.
        .staticMethod<[](AssetPackage& package, const std::string& name) {
            // The first argument is the package to search and the second the entry's name; Parse
            // below takes the JSON text itself as its first argument.
            return loadVolumeProfile(package, name);
        }>("Load")
        .staticMethod<[](const std::string& json, const std::string& name) {
            return parseVolumeProfile(json, name);
        }>("Parse")
        .method<[](VolumeProfile& p, const std::string& type) { return shared(&p.add(typeNamed(type))); }>(
            "Add")
        .method<[](const VolumeProfile& p, const std::string& type) {
            // A registered type that the profile does not contain becomes null through shared.
            return shared(p.find(typeNamed(type)));
        }>("Get")
        .method<[](const VolumeProfile& p, const std::string& type) { return p.has(typeNamed(type)); }>("Has")
        .method<[](VolumeProfile& p, const std::string& type) { return p.remove(typeNamed(type)); }>("Remove")
        .method<[](VolumeProfile& p, std::shared_ptr<VolumeComponent> c) {
            // Checked before the pointer is moved into the profile, so a nil from a script raises
            // here and the profile is left unchanged.
            if (!c) throw ScriptError("a volume profile cannot hold nil");
            p.set(std::move(c));
        }>("Set")
        .readonly<&VolumeProfile::components>("components")
        .end();

    // Priority goes through a setter, while the weight, blend distance and profile are plain
    // fields that a script writes directly.
    state.beginClass<Volume>("Engine.Rendering.Volume")
        .base<Behaviour>()
        .var<&Volume::isGlobal>("isGlobal")
        .var<&Volume::weight>("weight")
        .var<&Volume::blendDistance>("blendDistance")
        .property<&Volume::priority, &Volume::setPriority>("priority")
        .var<&Volume::sharedProfile>("sharedProfile")
        .end();

    // Get follows the same path as on a profile: the name is resolved, then the component is
    // returned with shared ownership.
    state.beginClass<VolumeStack>("Engine.Rendering.VolumeStack")
        .method<[](VolumeStack& s, const std::string& type) { return shared(s.get(typeNamed(type))); }>("Get")
        .readonly<&VolumeStack::components>("components")
        .end();

    // The camera's stack as its last update left it; Update recomputes it now.
    struct VolumeManagerClass {};
    // The empty tag type only carries static methods. The manager itself is looked up from the
    // camera's own engine, not from the current engine.
    state.beginClass<VolumeManagerClass>("Engine.Rendering.VolumeManager")
        .staticMethod<[](Camera& camera) { return stackOf(camera); }>("GetStack")
        .staticMethod<[](Camera& camera) {
            // The update must run before the stack is fetched, so the script gets the recomputed
            // values from the same call.
            VolumeManager::of(camera.engine()).update(camera);
            return stackOf(camera);
        }>("Update")
        .end();
}

}  // namespace engine::script
