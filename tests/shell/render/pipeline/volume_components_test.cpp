/*
 * Pins down what the shell's volume components promise, without rendering anything. The earlier
 * tests work on components standing alone: their parameters, their clamping setters and the rules
 * for being active. The later ones follow the way to a camera: components are registered by name,
 * a profile holds them, a volume carries the profile, and the manager's update brings the values
 * into a stack. An override flag decides whether a profile's value gets that far, and the setters
 * never touch it, so tests turn the flags on by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeManager.h"
#include "engine/pipeline/VolumeStack.h"
#include "shell/render/pipeline/CameraBlur.h"
#include "shell/render/pipeline/DispersionGlobal.h"
#include "shell/render/pipeline/DistortionGlobal.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"
#include "shell/render/pipeline/VolumeComponents.h"

namespace {

using engine::FloatParameter;
using engine::VolumeComponent;
using engine::VolumeParameterKind;

// Stands for the open side of a range, so a parameter without a limit is expected to report it as
// its min or max.
const float inf = std::numeric_limits<float>::infinity();

// The expected state of one parameter after construction. The limits come last and default to
// open, so a MinFloat row gives only its 0 and a plain Float row gives neither.
struct Field {
    const char* name;
    VolumeParameterKind kind;
    float value;  // bools as 0 or 1
    bool overrideState;
    float min = -inf, max = inf;
};

// A wrong count ends this helper before anything is indexed out of range. The assertion leaves
// only the helper, so the calling test goes on to the next component.
void expectFields(const VolumeComponent& c, const std::vector<Field>& fields) {
    ASSERT_EQ(c.parameters().size(), fields.size()) << c.typeName();
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        SCOPED_TRACE(c.typeName() + "." + f.name);
        EXPECT_EQ(c.parameterNames()[i], f.name);
        const engine::VolumeParameter* p = c.parameters()[i];
        EXPECT_EQ(p->kind(), f.kind);
        EXPECT_EQ(p->overrideState, f.overrideState);
        // The kind chooses the type to read through. All float kinds are read as FloatParameter,
        // which offers value, min and max; a bool has no range, so the limits in its row are not
        // looked at.
        if (f.kind == VolumeParameterKind::Bool) {
            EXPECT_EQ(static_cast<const engine::BoolParameter*>(p)->value(), f.value != 0);
        } else {
            auto* fp = static_cast<const FloatParameter*>(p);
            EXPECT_EQ(fp->value(), f.value);
            EXPECT_EQ(fp->min(), f.min);
            EXPECT_EQ(fp->max(), f.max);
        }
    }
}

TEST(ShellVolumeComponents, FieldsKindsDefaultsFlagsAndRangesInDeclarationOrder) {
    using K = VolumeParameterKind;
    // Each component is a temporary that lives until the call returns, so the values seen are
    // those left by construction.
    expectFields(CameraBlur(),
                 {{"blurAmountX", K::MinFloat, 0, false, 0}, {"blurAmountY", K::MinFloat, 0, false, 0}});
    // enableEffect is the one parameter that starts with its override flag on; the others have to
    // be switched on before a profile's value counts.
    expectFields(DispersionGlobal(),
                 {{"enableEffect", K::Bool, 1, true}, {"Scale", K::ClampedFloat, 0, false, 0, 0.01f}});
    expectFields(DistortionGlobal(), {{"enableEffect", K::Bool, 1, true},
                                      {"DistortFactorX", K::Float, 0, false},
                                      {"DistortFactorY", K::Float, 0, false}});
    expectFields(RadiaBlurGlobal(), {{"enableEffect", K::Bool, 1, true},
                                     {"RadiaBlurX", K::Float, 0.5f, false},
                                     {"RadiaBlurY", K::Float, 0.5f, false},
                                     {"RadiaBlurLoop", K::Float, 1, false},
                                     {"RadiaBlurBlur", K::Float, 0, false},
                                     {"RadiaBlurDownsample", K::Float, 1, false},
                                     {"RadiaBlurInstensity", K::ClampedFloat, 0.5f, false, 0, 1}});
}

TEST(ShellVolumeComponents, SettersClampAndLeaveOverrideFlagsAlone) {
    // Both functions take both components and ignore the one they don't need, so a single table
    // covers the two classes. Lambdas without captures convert to these plain function pointers.
    struct Case {
        const char* what;
        void (*set)(RadiaBlurGlobal&, DispersionGlobal&, float);
        const FloatParameter& (*read)(const RadiaBlurGlobal&, const DispersionGlobal&);
        float given, stored;
    };
    auto x = [](RadiaBlurGlobal& r, DispersionGlobal&, float v) { r.setRadiaBlurX(v); };
    auto y = [](RadiaBlurGlobal& r, DispersionGlobal&, float v) { r.setRadiaBlurY(v); };
    auto loop = [](RadiaBlurGlobal& r, DispersionGlobal&, float v) { r.setRadiaBlurLoop(v); };
    auto blur = [](RadiaBlurGlobal& r, DispersionGlobal&, float v) { r.setRadiaBlurBlur(v); };
    auto down = [](RadiaBlurGlobal& r, DispersionGlobal&, float v) { r.setRadiaBlurDownsample(v); };
    auto inten = [](RadiaBlurGlobal& r, DispersionGlobal&, float v) { r.setRadiaBlurInstensity(v); };
    auto scale = [](RadiaBlurGlobal&, DispersionGlobal& d, float v) { d.setScale(v); };
    // The return type is spelled out because a lambda would otherwise return a copy, and would
    // then not fit the pointer type of Case::read.
    auto rx = [](const RadiaBlurGlobal& r, const DispersionGlobal&) -> const FloatParameter& {
        return r.RadiaBlurX;
    };
    auto ry = [](const RadiaBlurGlobal& r, const DispersionGlobal&) -> const FloatParameter& {
        return r.RadiaBlurY;
    };
    auto rl = [](const RadiaBlurGlobal& r, const DispersionGlobal&) -> const FloatParameter& {
        return r.RadiaBlurLoop;
    };
    auto rb = [](const RadiaBlurGlobal& r, const DispersionGlobal&) -> const FloatParameter& {
        return r.RadiaBlurBlur;
    };
    auto rd = [](const RadiaBlurGlobal& r, const DispersionGlobal&) -> const FloatParameter& {
        return r.RadiaBlurDownsample;
    };
    auto ri = [](const RadiaBlurGlobal& r, const DispersionGlobal&) -> const FloatParameter& {
        return r.RadiaBlurInstensity;
    };
    auto ds = [](const RadiaBlurGlobal&, const DispersionGlobal& d) -> const FloatParameter& {
        return d.Scale;
    };
    // Given and stored differ only for the two clamped parameters: intensity in 0 to 1 turns 1.7
    // into 1, and scale in 0 to 0.01 turns 0.02 into 0.01. The loop keeps its fraction and its
    // sign here.
    const Case cases[] = {
        {"intensity above 1", inten, ri, 1.7f, 1},
        {"intensity below 0", inten, ri, -0.2f, 0},
        {"intensity inside", inten, ri, 0.3f, 0.3f},
        {"scale above 0.01", scale, ds, 0.5f, 0.01f},
        {"scale 0.02", scale, ds, 0.02f, 0.01f},
        {"scale below 0", scale, ds, -1, 0},
        {"scale inside", scale, ds, 0.004f, 0.004f},
        {"loop 2.9 stored as given", loop, rl, 2.9f, 2.9f},
        {"loop -1.5 stored as given", loop, rl, -1.5f, -1.5f},
        {"x unclamped", x, rx, -4, -4},
        {"y unclamped", y, ry, 12, 12},
        {"blur unclamped", blur, rb, 100, 100},
        {"downsample unclamped", down, rd, 3, 3},
    };
    // Both states are needed: a setter that switched the flag on would go unnoticed with true
    // alone, and one that cleared it with false alone.
    for (bool flag : {false, true}) {
        for (const Case& c : cases) {
            // Fresh components for each case, so no value or flag carries over from the one
            // before.
            RadiaBlurGlobal r;
            DispersionGlobal d;
            r.setAllOverridesTo(flag);
            d.setAllOverridesTo(flag);
            c.set(r, d, c.given);
            EXPECT_FLOAT_EQ(c.read(r, d).value(), c.stored) << c.what;
            EXPECT_EQ(c.read(r, d).overrideState, flag) << c.what;
        }
    }
}

TEST(ShellVolumeComponents, IsActiveRules) {
    struct Blur {
        float x, y;
        bool active;
    } blurs[] = {{3, 0, false}, {0, 3, false},          {0, 0, false},
                 {3, 2, true},  {0.001f, 0.001f, true}, {-1, 5, false}};
    // Both amounts have to be above zero, however small. The row with -1 is inactive whether the
    // minimum of 0 raises the value or the rule rejects it, since neither leaves a positive
    // amount.
    for (const Blur& b : blurs) {
        CameraBlur c;
        c.blurAmountX.setValue(b.x);
        c.blurAmountY.setValue(b.y);
        EXPECT_EQ(c.IsActive(), b.active) << b.x << " " << b.y;
        EXPECT_FALSE(c.IsTileCompatible());
    }
    DispersionGlobal dispersion;
    DistortionGlobal distortion;
    RadiaBlurGlobal radial;
    // For these three the switch alone decides. The dispersion counts as active even though its
    // Scale is still at the default 0.
    for (bool on : {true, false}) {
        dispersion.enableEffect.setValue(on);
        distortion.enableEffect.setValue(on);
        radial.enableEffect.setValue(on);
        EXPECT_EQ(dispersion.IsActive(), on);
        EXPECT_EQ(distortion.IsActive(), on);
        EXPECT_EQ(radial.IsActive(), on);  // whatever the other values
    }
    EXPECT_FALSE(dispersion.IsTileCompatible());
    EXPECT_FALSE(distortion.IsTileCompatible());
    EXPECT_FALSE(radial.IsTileCompatible());
}

TEST(ShellVolumeComponents, KnownByNameAndHeldOnceInEveryStack) {
    registerShellVolumeComponents();
    // The repeated call is deliberate: registering again must do no harm.
    registerShellVolumeComponents();
    for (const char* name : {"CameraBlur", "DispersionGlobal", "DistortionGlobal", "RadiaBlurGlobal"}) {
        const engine::VolumeComponentType* type = engine::VolumeComponentRegistry::find(name);
        // Stops the test before a missing type is dereferenced.
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->create()->typeName(), name);
    }
    engine::VolumeStack stack;
    // Looking up by name and by type has to give the same object, which shows that the stack holds
    // a single instance.
    EXPECT_EQ(stack.find("RadiaBlurGlobal"), stack.get<RadiaBlurGlobal>());
    EXPECT_FLOAT_EQ(stack.get<RadiaBlurGlobal>()->RadiaBlurInstensity.value(), 0.5f);
    // The defaults alone leave the dispersion on and the camera blur off, because its amounts
    // start at 0.
    EXPECT_TRUE(stack.get<DispersionGlobal>()->IsActive());
    EXPECT_FALSE(stack.get<CameraBlur>()->IsActive());
}

TEST(ShellVolumeComponents, ASetterOnAProfileReachesTheStackOnlyWhereItsFlagIsOn) {
    engine::Engine e(engine::EngineOptions::manual());
    auto* camera = engine::GameObject::create("cam")->addComponent<engine::Camera>();
    auto profile = std::make_shared<engine::VolumeProfile>();
    RadiaBlurGlobal& radial = profile->add<RadiaBlurGlobal>();
    DispersionGlobal& dispersion = profile->add<DispersionGlobal>();
    auto* volume = engine::GameObject::create("volume")->addComponent<engine::Volume>();
    volume->sharedProfile = profile;
    auto& manager = engine::VolumeManager::of(e);

    // The loop gets a value but no flag, while intensity and scale get their flags just below.
    radial.setRadiaBlurLoop(2.9f);
    radial.setRadiaBlurInstensity(1.7f);
    dispersion.setScale(0.02f);
    radial.RadiaBlurInstensity.overrideState = true;
    dispersion.Scale.overrideState = true;
    engine::VolumeStack& stack = manager.update(*camera);
    EXPECT_EQ(stack.get<RadiaBlurGlobal>()->RadiaBlurLoop.value(), 1);  // its flag is off
    // This 1 is the profile's 1.7 after clamping, while the 1 of the loop above is merely the
    // default.
    EXPECT_EQ(stack.get<RadiaBlurGlobal>()->RadiaBlurInstensity.value(), 1);
    EXPECT_FLOAT_EQ(stack.get<DispersionGlobal>()->Scale.value(), 0.01f);

    // enableEffect is overridden from construction, so a profile's value reaches the stack.
    radial.enableEffect.setValue(false);
    // The manager is updated again for each check, so that the stack takes in what changed in the
    // profile.
    EXPECT_FALSE(manager.update(*camera).get<RadiaBlurGlobal>()->IsActive());
    radial.RadiaBlurLoop.overrideState = true;
    // 2.9 has been in the profile since the first setter call; turning the flag on is enough to
    // let it through.
    EXPECT_FLOAT_EQ(manager.update(*camera).get<RadiaBlurGlobal>()->RadiaBlurLoop.value(), 2.9f);
}

}  // namespace
