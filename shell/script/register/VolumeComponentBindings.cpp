// RadiaBlurGlobal and DispersionGlobal: volume components that scripts make with "New", find in
// profiles and stacks, and change through their setters. Their variables are the parameters
// themselves (value and override flag); assigning one copies both from another parameter.
#include "engine/script/Binding.h"
#include "engine/script/bind/VolumeParameterHandle.h"
#include "shell/render/pipeline/DispersionGlobal.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"
#include "shell/render/pipeline/VolumeComponents.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

using engine::BoolParameter;
using engine::FloatParameter;
using engine::script::parameterHandle;

// Takes the base type and so cannot check that both sides hold the same kind of value. The callers
// do that: the enableEffect setters accept only a BoolParameter. Floats go through assignFloat
// instead.
void assign(engine::VolumeParameter& into, const engine::VolumeParameter& from) {
    into.copyValueFrom(from);
    // The flag is copied even when it is off: assigning a parameter with value true and override
    // false to one whose override is on leaves the target at true with its override off.
    into.overrideState = from.overrideState;
}

// Float parameters take any float parameter: the value is held to the target's range.
template <auto Member, class C>
void assignFloat(C& c, const FloatParameter& from) {
    (c.*Member).setValue(from.value());
    (c.*Member).overrideState = from.overrideState;
}

}  // namespace

void registerVolumeComponents(engine::script::ScriptState& state) {
    // Takes no state, so its effect is not tied to the Lua state being filled. It runs again
    // whenever this function is called for another state, and has to bear that repetition.
    registerShellVolumeComponents();

    // Each property getter builds a handle from the component and its own member, so scripts reach
    // the parameter itself and not just its number. The setter never swaps the parameter object:
    // after a.RadiaBlurX = b.RadiaBlurX the two remain separate, and a later change to b's does
    // not reach a's. A new float parameter needs its member named in both the getter and the
    // assignFloat argument; a mismatch would still compile and would read one parameter while
    // writing another.
    state.beginClass<RadiaBlurGlobal>("RadiaBlurGlobal")
        .base<engine::VolumeComponent>()
        .constructor<>()
        .method<&RadiaBlurGlobal::setRadiaBlurX>("setRadiaBlurX")
        .method<&RadiaBlurGlobal::setRadiaBlurY>("setRadiaBlurY")
        .method<&RadiaBlurGlobal::setRadiaBlurLoop>("setRadiaBlurLoop")
        .method<&RadiaBlurGlobal::setRadiaBlurBlur>("setRadiaBlurBlur")
        .method<&RadiaBlurGlobal::setRadiaBlurDownsample>("setRadiaBlurDownsample")
        .method<&RadiaBlurGlobal::setRadiaBlurInstensity>("setRadiaBlurInstensity")
        .method<[](const RadiaBlurGlobal& c) { return c.IsActive(); }>("IsActive")
        .method<[](const RadiaBlurGlobal& c) { return c.IsTileCompatible(); }>("IsTileCompatible")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.enableEffect); },
                  [](RadiaBlurGlobal& c, const BoolParameter& p) { assign(c.enableEffect, p); }>(
            "enableEffect")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.RadiaBlurX); },
                  &assignFloat<&RadiaBlurGlobal::RadiaBlurX, RadiaBlurGlobal>>("RadiaBlurX")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.RadiaBlurY); },
                  &assignFloat<&RadiaBlurGlobal::RadiaBlurY, RadiaBlurGlobal>>("RadiaBlurY")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.RadiaBlurLoop); },
                  &assignFloat<&RadiaBlurGlobal::RadiaBlurLoop, RadiaBlurGlobal>>("RadiaBlurLoop")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.RadiaBlurBlur); },
                  &assignFloat<&RadiaBlurGlobal::RadiaBlurBlur, RadiaBlurGlobal>>("RadiaBlurBlur")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.RadiaBlurDownsample); },
                  &assignFloat<&RadiaBlurGlobal::RadiaBlurDownsample, RadiaBlurGlobal>>("RadiaBlurDownsample")
        .property<[](RadiaBlurGlobal& c) { return parameterHandle(c, c.RadiaBlurInstensity); },
                  &assignFloat<&RadiaBlurGlobal::RadiaBlurInstensity, RadiaBlurGlobal>>("RadiaBlurInstensity")
        .end();

    // Follows the same pattern as RadiaBlurGlobal, with one float. The Scale property is set from
    // a FloatParameter and takes over its override flag as well, while setScale is the component's
    // own method, bound directly. The quoted names are what scripts look up, so renaming a C++
    // member must leave them as they are.
    state.beginClass<DispersionGlobal>("DispersionGlobal")
        .base<engine::VolumeComponent>()
        .constructor<>()
        .method<&DispersionGlobal::setScale>("setScale")
        .method<[](const DispersionGlobal& c) { return c.IsActive(); }>("IsActive")
        .method<[](const DispersionGlobal& c) { return c.IsTileCompatible(); }>("IsTileCompatible")
        .property<[](DispersionGlobal& c) { return parameterHandle(c, c.enableEffect); },
                  [](DispersionGlobal& c, const BoolParameter& p) { assign(c.enableEffect, p); }>(
            "enableEffect")
        .property<[](DispersionGlobal& c) { return parameterHandle(c, c.Scale); },
                  &assignFloat<&DispersionGlobal::Scale, DispersionGlobal>>("Scale")
        .end();
}

}  // namespace LuaFramework
