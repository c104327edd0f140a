// Volume components, profiles and volumes as scripts see them.
#include "tests/shell/script/ScriptHost.h"

namespace {

class VolumeInterfaceTest : public shelltest::ScriptHostTest {
protected:
    // Creating the manager registers the classes with the state, and these tests need no more than
    // that: no Game.lua is run.
    VolumeInterfaceTest() { createManager(); }
};

}  // namespace

// Each row of the script's table holds a component, the setter and field names, the value given
// and the value expected. The setter is looked up by name, so the component is passed explicitly
// as its self argument.
TEST_F(VolumeInterfaceTest, SettersClampLeaveFlagsAndIsActiveFollowsEnableEffect) {
    // Only some parameters have a range: intensity stays within 0..1, so 1.7 becomes 1 and -3
    // becomes 0, and the scale 0.5 is cut to 0.01, while the loop keeps 2.9 and -1.5 unrounded.
    // Setters leave overrideState false, whereas enableEffect starts with value and flag both
    // true, which makes a new component active. Assigning a parameter copies the flag too, and
    // assigning a bool parameter to a float one raises.
    run(R"lua(
        local r = RadiaBlurGlobal.New()
        local d = DispersionGlobal.New()
        assert(r:IsTileCompatible() == false and d:IsTileCompatible() == false)
        local cases = {
            {r, "setRadiaBlurInstensity", "RadiaBlurInstensity", 1.7, 1},
            {r, "setRadiaBlurInstensity", "RadiaBlurInstensity", -3, 0},
            {d, "setScale", "Scale", 0.5, 0.01},
            {r, "setRadiaBlurLoop", "RadiaBlurLoop", 2.9, 2.9},
            {r, "setRadiaBlurLoop", "RadiaBlurLoop", -1.5, -1.5},
            {r, "setRadiaBlurX", "RadiaBlurX", -2, -2},
            {r, "setRadiaBlurY", "RadiaBlurY", 7, 7},
            {r, "setRadiaBlurBlur", "RadiaBlurBlur", 40, 40},
            {r, "setRadiaBlurDownsample", "RadiaBlurDownsample", 3, 3},
        }
        for _, c in ipairs(cases) do
            local component, setter, field, given, stored = c[1], c[2], c[3], c[4], c[5]
            component[setter](component, given)
            local p = component[field]
            assert(math.abs(p.value - stored) < 1e-6, setter .. "(" .. given .. ") stored " .. p.value)
            assert(p.overrideState == false, field .. " flag changed")
        end
        assert(r.enableEffect.overrideState == true and r.enableEffect.value == true)
        assert(r:IsActive() and d:IsActive())
        r.enableEffect.value = false
        d.enableEffect.value = false
        assert(not r:IsActive() and not d:IsActive())

        -- Assigning a parameter copies value and flag, held to the target's range.
        local other = RadiaBlurGlobal.New()
        other.RadiaBlurX:Override(0.1)
        r.RadiaBlurX = other.RadiaBlurX
        assert(math.abs(r.RadiaBlurX.value - 0.1) < 1e-6 and r.RadiaBlurX.overrideState)
        r.RadiaBlurInstensity = other.RadiaBlurLoop  -- 1, within 0..1
        assert(r.RadiaBlurInstensity.value == 1)
        local ok = pcall(function() r.RadiaBlurX = r.enableEffect end)
        assert(not ok, "a bool parameter is not a float one")
        assert(r.RadiaBlurInstensity.max == 1 and r.RadiaBlurInstensity.min == 0)
        assert(r.RadiaBlurInstensity.kind == "clamped float")
    )lua");
}

// The stack holds blended results, so the script calls Update again after each change to the
// volume. A parameter takes part only with its overrideState on: the intensity set to 0.9 stays at
// its default 0.5, while the X value of 0.2 comes through.
TEST_F(VolumeInterfaceTest, AProfileOnAGlobalVolumeReachesTheCameraStackWhereFlagsAreOn) {
    // At weight 0.5 the X value lies halfway between the default and the profile: 0.5 + (0.2 -
    // 0.5) * 0.5 = 0.35. Disabling the volume brings back 0.5 and an inactive CameraBlur. Adding a
    // type twice returns the existing component. Errors must name the unknown type or the profile
    // that failed to parse, so the label passed to Parse matters.
    run(R"lua(
        local cam = Engine.GameObject.New("cam"):AddComponent(Engine.Camera)
        local profile = Engine.Rendering.VolumeProfile.New()
        local radial = profile:Add("RadiaBlurGlobal")
        assert(radial:IsTileCompatible() == false, "typed as the shell's class")
        assert(profile:Add("RadiaBlurGlobal") == radial and profile:Has("RadiaBlurGlobal"))
        local blur = profile:Add("CameraBlur")
        assert(blur.typeName == "CameraBlur" and not blur:IsActive())
        blur:GetParameter("blurAmountX"):Override(3)
        blur:GetParameter("blurAmountY"):Override(2)
        radial:setRadiaBlurInstensity(0.9)
        radial:setRadiaBlurX(0.2)
        radial.RadiaBlurX.overrideState = true

        local volume = Engine.GameObject.New("fx"):AddComponent(Engine.Rendering.Volume)
        assert(volume.isGlobal and volume.weight == 1 and volume.priority == 0)
        volume.sharedProfile = profile
        local stack = Engine.Rendering.VolumeManager.Update(cam)
        local r = stack:Get("RadiaBlurGlobal")
        assert(math.abs(r.RadiaBlurX.value - 0.2) < 1e-6)
        assert(r.RadiaBlurInstensity.value == 0.5, "its flag is off")
        assert(stack:Get("CameraBlur"):IsActive())

        volume.weight = 0.5
        stack = Engine.Rendering.VolumeManager.Update(cam)
        assert(math.abs(stack:Get("RadiaBlurGlobal").RadiaBlurX.value - 0.35) < 1e-6)
        volume.enabled = false
        stack = Engine.Rendering.VolumeManager.Update(cam)
        assert(stack:Get("RadiaBlurGlobal").RadiaBlurX.value == 0.5)
        assert(not stack:Get("CameraBlur"):IsActive())

        local ok, err = pcall(function() profile:Add("Nope") end)
        assert(not ok and tostring(err):find("no volume component type 'Nope'"), tostring(err))
        ok, err = pcall(function() Engine.Rendering.VolumeProfile.Parse("{", "bad") end)
        assert(not ok and tostring(err):find("volume profile 'bad'"), tostring(err))
        assert(Engine.Rendering.VolumeProfile.Parse('{"components": [{"type": "DispersionGlobal"}]}', "ok")
            :Get("DispersionGlobal"):IsActive())
    )lua");
}
