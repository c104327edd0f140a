/*
 * Checks volume blending from the single parameter up to the stack a camera gets. Parameters hold
 * a value and an override flag, components group them, a profile holds components, and a Volume
 * places a profile in the scene. VolumeManager::update starts from the components' defaults and
 * applies the volumes in ascending priority, each moving the overridden parameters towards its own
 * values by its weight and, for a local volume, by the camera's distance. Tests change the scene
 * and then update again, as a stack shows the state at its last update.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeManager.h"
#include "engine/pipeline/VolumeProfile.h"
#include "engine/pipeline/VolumeStack.h"

namespace engine {
namespace {

// One parameter of every kind.
class Haze : public VolumeComponentOf<Haze> {
public:
    static constexpr const char* kTypeName = "Haze";
    FloatParameter density{0.25f};
    MinFloatParameter start{1, 0};
    ClampedFloatParameter amount{0.5f, 0, 1};
    BoolParameter enabled{false};
    ColorParameter tint{Color(1, 1, 1, 1)};
    IntParameter steps{4};
    // The order of this list is the order that parameters() and parameterNames() report, so moving
    // an entry changes the indices.
    Haze() {
        setParameters({{"density", &density},
                       {"start", &start},
                       {"amount", &amount},
                       {"enabled", &enabled},
                       {"tint", &tint},
                       {"steps", &steps}});
    }
};

// A second type, used where a component of the wrong or of an absent type is needed.
class Glow : public VolumeComponentOf<Glow> {
public:
    static constexpr const char* kTypeName = "Glow";
    FloatParameter strength{0};
    Glow() { setParameters({{"strength", &strength}}); }
};

// The minimum and clamped kinds also replace NaN, with their lower bound: 0 and -1 here. The plain
// kind lets NaN and the infinities through.
TEST(VolumeParameter, SettingKeepsEachKindInItsRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float given;
        float plain, bounded, clamped;  // NaN: stays NaN
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f}, {-3, -3, 0, -1},    {7, 7, 7, 2},        {2, 2, 2, 2},
        {-1, -1, 0, -1},          {inf, inf, inf, 2}, {-inf, -inf, 0, -1}, {nan, nan, 0, -1},
    };
    for (const Case& c : cases) {
        FloatParameter plain(0);
        MinFloatParameter bounded(0, 0);
        ClampedFloatParameter clamped(0, -1, 2);
        plain.setValue(c.given);
        bounded.setValue(c.given);
        clamped.setValue(c.given);
        // NaN compares unequal to itself, so a plain == would fail the case where it is expected.
        auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_TRUE(same(plain.value(), c.plain)) << c.given;
        EXPECT_EQ(bounded.value(), c.bounded) << c.given;
        EXPECT_EQ(clamped.value(), c.clamped) << c.given;
    }
    // Construction is held to the range too, and setting leaves the flag alone.
    ClampedFloatParameter made(5, 0, 1, true);
    // 5 is held to the upper bound of 1 although it came through the constructor.
    EXPECT_EQ(made.value(), 1);
    made.setValue(0.25f);
    EXPECT_TRUE(made.overrideState);
    MinFloatParameter low(-2, 0);
    EXPECT_EQ(low.value(), 0);
    EXPECT_FALSE(low.overrideState);
}

TEST(VolumeParameter, InterpolationOfEachKind) {
    FloatParameter f(1), fTo(3);
    // 1 + (3 - 1) x 0.25 = 1.5.
    f.interpolateTowards(fTo, 0.25f);
    EXPECT_FLOAT_EQ(f.value(), 1.5f);

    ClampedFloatParameter c(0, 0, 1), cTo(1, 0, 1);
    c.interpolateTowards(cTo, 0.5f);
    EXPECT_FLOAT_EQ(c.value(), 0.5f);

    BoolParameter b(false), bTo(true);
    // A boolean has no halfway value: weight 0 leaves it, and a weight above 0, even 0.01, takes
    // the target's value.
    b.interpolateTowards(bTo, 0);
    EXPECT_FALSE(b.value());
    b.interpolateTowards(bTo, 0.01f);
    EXPECT_TRUE(b.value());

    ColorParameter col(Color(0, 0, 0, 1)), colTo(Color(1, 0.5f, 0, 0));
    col.interpolateTowards(colTo, 0.5f);
    // Alpha is blended like the other channels, from 1 towards 0.
    EXPECT_EQ(col.value(), Color(0.5f, 0.25f, 0, 0.5f));

    IntParameter i(0), iTo(10);
    i.interpolateTowards(iTo, 0.26f);
    EXPECT_EQ(i.value(), 3);  // 2.6 to the nearest
    // Starts from the 3 left by the step above; at weight 1 the target is reached exactly.
    i.interpolateTowards(iTo, 1);
    EXPECT_EQ(i.value(), 10);
}

TEST(VolumeComponent, ParametersInDeclarationOrderAndOneTypeEach) {
    Haze haze;
    ASSERT_EQ(haze.parameters().size(), 6u);
    // The list points at the members themselves, so a change made through it is a change of the
    // component.
    EXPECT_EQ(haze.parameters()[0], &haze.density);
    EXPECT_EQ(haze.parameters()[5], &haze.steps);
    EXPECT_EQ(haze.parameter("amount"), &haze.amount);
    EXPECT_EQ(haze.parameter("nope"), nullptr);
    EXPECT_EQ(haze.parameterNames()[3], "enabled");

    const VolumeComponentType& type = VolumeComponentRegistry::typeOf<Haze>();
    // There is one type object per component class, so types can be compared by address.
    EXPECT_EQ(&haze.type(), &type);
    EXPECT_EQ(VolumeComponentRegistry::find("Haze"), &type);
    EXPECT_NE(&VolumeComponentRegistry::typeOf<Glow>(), &type);

    Glow glow;
    // Values are copied parameter by parameter between components of one type; another type is
    // refused.
    EXPECT_THROW(haze.copyValuesFrom(glow), std::invalid_argument);
    auto made = type.create();
    haze.density.override(9);
    // The copy takes the flag along with the value; the new component's own flag was off.
    made->copyValuesFrom(haze);
    EXPECT_EQ(static_cast<Haze&>(*made).density.value(), 9);
    EXPECT_TRUE(static_cast<Haze&>(*made).density.overrideState);

    VolumeStack stack;
    // Repeated calls return the same component, so a pointer taken from a stack can be kept while
    // the stack lives.
    EXPECT_EQ(stack.get<Haze>(), stack.get<Haze>());
    EXPECT_EQ(stack.find("Haze"), stack.get<Haze>());
    EXPECT_EQ(stack.find("nope"), nullptr);
}

TEST(VolumeProfile, HoldsOneComponentPerType) {
    VolumeProfile profile;
    Haze& a = profile.add<Haze>();
    // Adding a type the profile already has returns the existing component with its settings.
    EXPECT_EQ(&profile.add<Haze>(), &a);
    EXPECT_EQ(profile.get<Haze>(), &a);
    EXPECT_EQ(profile.get<Glow>(), nullptr);
    auto replacement = std::make_shared<Haze>();
    // Takes the place of the component of the same type, so the count stays at 1. `a` is not used
    // after this, as the profile no longer holds its component.
    profile.set(replacement);
    EXPECT_EQ(profile.get<Haze>(), replacement.get());
    EXPECT_EQ(profile.components().size(), 1u);
    EXPECT_TRUE(profile.remove(VolumeComponentRegistry::typeOf<Haze>()));
    EXPECT_TRUE(profile.components().empty());
    EXPECT_THROW(profile.set(nullptr), std::invalid_argument);
}

// An engine with one camera and its volume manager. `engine` has to stay the first member: members
// are initialised in order of declaration, and `manager` is obtained from it.
struct Scene {
    Engine engine{EngineOptions::manual()};
    Camera* camera = GameObject::create("cam")->addComponent<Camera>();
    VolumeManager& manager = VolumeManager::of(engine);

    // Makes a volume that reaches everywhere; tests of local volumes clear isGlobal on the result
    // and add a collider.
    Volume* global(float priority, float weight, std::shared_ptr<VolumeProfile> profile) {
        auto* v = GameObject::create("volume")->addComponent<Volume>();
        v->setPriority(priority);
        v->weight = weight;
        v->sharedProfile = std::move(profile);
        return v;
    }
    // Each call runs a new update, so changes to the scene show up in the result. The reference
    // points into the camera's stack, whose values the next call overwrites.
    Haze& blended() { return *manager.update(*camera).get<Haze>(); }
};

std::shared_ptr<VolumeProfile> hazeProfile(float density) {
    auto p = std::make_shared<VolumeProfile>();
    p->add<Haze>().density.override(density);
    return p;
}

TEST(VolumeBlending, OnlyOverriddenParametersReachTheStack) {
    Scene s;
    auto profile = std::make_shared<VolumeProfile>();
    Haze& haze = profile->add<Haze>();
    haze.density.setValue(5);  // flag off: stays in the profile
    haze.amount.override(0.9f);
    haze.enabled.override(true);
    haze.tint.override(Color(0, 0, 1, 1));
    s.global(0, 1, profile);

    Haze& b = s.blended();
    // The default, not the profile's 5, because the flag is off.
    EXPECT_EQ(b.density.value(), 0.25f);
    EXPECT_FALSE(b.density.overrideState);
    EXPECT_FLOAT_EQ(b.amount.value(), 0.9f);
    EXPECT_TRUE(b.amount.overrideState);
    EXPECT_TRUE(b.enabled.value());
    EXPECT_EQ(b.tint.value(), Color(0, 0, 1, 1));
    EXPECT_EQ(b.steps.value(), 4);

    // Turning the flag on later takes effect in the next update; off again, the default returns.
    haze.density.overrideState = true;
    // The 5 set while the flag was off was kept in the profile and now applies.
    EXPECT_EQ(s.blended().density.value(), 5);
    haze.density.overrideState = false;
    EXPECT_EQ(s.blended().density.value(), 0.25f);
    // An inactive component in the profile does not blend at all.
    haze.active = false;
    // The amount's own flag is still on, yet the default of 0.5 comes back.
    EXPECT_FLOAT_EQ(s.blended().amount.value(), 0.5f);
}

// Each volume blends from what the ones before it left. For weights 1 and 0.5 the low volume sets
// 1 and the high one moves it to 1 + (3 - 1) x 0.5 = 2; for 0.5 and 0 the result is 0.25 + 0.75 x
// 0.5 = 0.625.
TEST(VolumeBlending, PriorityOrderAndWeight) {
    struct Case {
        float lowWeight, highWeight;
        float expected;  // density: low volume 1, high volume 3, default 0.25
    } cases[] = {
        {1, 1, 3},          // the higher priority applies last
        {1, 0.5f, 2},       // halfway from the low volume's value to the high one's
        {0.5f, 0, 0.625f},  // halfway from the default to 1
        {0, 0, 0.25f},      // nothing reaches
        {2, -1, 1},         // weights are clamped into 0..1
    };
    for (const Case& c : cases) {
        Scene s;
        // Enabled high first, so that only the priorities order them.
        s.global(10, c.highWeight, hazeProfile(3));
        s.global(-5, c.lowWeight, hazeProfile(1));
        EXPECT_FLOAT_EQ(s.blended().density.value(), c.expected) << c.lowWeight << " " << c.highWeight;
    }
}

// The volume applied last covers the others at full weight, so the density shows which one came
// last: b while the priorities are equal, then a once its priority is higher.
TEST(VolumeBlending, EqualPrioritiesInEnableOrderAndPriorityChangesReorder) {
    Scene s;
    Volume* a = s.global(0, 1, hazeProfile(1));
    Volume* b = s.global(0, 1, hazeProfile(2));
    EXPECT_EQ(s.manager.volumes(), (std::vector<Volume*>{a, b}));
    EXPECT_EQ(s.blended().density.value(), 2);
    a->setPriority(1);
    EXPECT_EQ(s.manager.volumes(), (std::vector<Volume*>{b, a}));
    EXPECT_EQ(s.blended().density.value(), 1);
    // NaN compares false with every number, which would leave a plain less-than sort without a
    // consistent order, so its place has to be fixed by rule.
    a->setPriority(std::numeric_limits<float>::quiet_NaN());  // last, whatever the others
    b->setPriority(1e30f);
    EXPECT_EQ(s.manager.volumes(), (std::vector<Volume*>{b, a}));
}

TEST(VolumeBlending, DisabledDestroyedAndOtherLayerVolumesLeave) {
    Scene s;
    Volume* v = s.global(0, 1, hazeProfile(7));
    EXPECT_EQ(s.blended().density.value(), 7);
    v->setEnabled(false);
    // A disabled volume leaves the manager's list itself and is not just skipped in blending.
    EXPECT_TRUE(s.manager.volumes().empty());
    EXPECT_EQ(s.blended().density.value(), 0.25f);
    v->setEnabled(true);
    v->gameObject()->setActive(false);
    EXPECT_EQ(s.blended().density.value(), 0.25f);
    v->gameObject()->setActive(true);
    EXPECT_EQ(s.blended().density.value(), 7);

    // The camera sees the layers of its volume layer mask only.
    v->gameObject()->setLayer(3);
    // Layer 3 is outside the camera's default mask, so the volume stays enabled but does not reach
    // this camera.
    EXPECT_EQ(s.blended().density.value(), 0.25f);
    AdditionalCameraData::of(*s.camera)->volumeLayerMask = 1 << 3;
    EXPECT_EQ(s.blended().density.value(), 7);

    v->sharedProfile = nullptr;
    EXPECT_EQ(s.blended().density.value(), 0.25f);
    v->sharedProfile = hazeProfile(8);
    GameObject::destroy(v->gameObject());  // absent at once, though it leaves at the frame's end
    EXPECT_EQ(s.blended().density.value(), 0.25f);
    // Completes the deferred destruction; `v` must not be used from here on.
    s.engine.step();
    EXPECT_TRUE(s.manager.volumes().empty());
}

TEST(VolumeBlending, EachCameraHasItsOwnStackAndTheLastUpdatedIsCurrent) {
    Scene s;
    auto* other = GameObject::create("cam2")->addComponent<Camera>();
    // An empty mask sees no volume, so this camera's stack stays at the defaults and differs from
    // the first one's.
    AdditionalCameraData::of(*other)->volumeLayerMask = 0;
    s.global(0, 1, hazeProfile(4));
    EXPECT_EQ(s.manager.stack(), nullptr);
    VolumeStack& mine = s.manager.update(*s.camera);
    EXPECT_EQ(s.manager.stack(), &mine);
    VolumeStack& theirs = s.manager.update(*other);
    EXPECT_NE(&mine, &theirs);
    EXPECT_EQ(s.manager.stack(), &theirs);
    // Read after the other camera's update, which must not have touched this stack.
    EXPECT_EQ(mine.get<Haze>()->density.value(), 4);
    EXPECT_EQ(theirs.get<Haze>()->density.value(), 0.25f);
    EXPECT_EQ(&s.manager.stackOf(*s.camera), &mine);
    // The destroyed camera's stack was the current one; stack() becomes null and does not fall
    // back to the first camera's.
    GameObject::destroyImmediate(other->gameObject());
    s.engine.step();
    EXPECT_EQ(s.manager.stack(), nullptr);
}

// The volume adds exactly 1 to the default, so expected minus 0.25 is its reach: weight x (1 -
// distance / blendDistance), with distance 0 inside the box. The box ends at x = 11, so for x = 12
// and weight 0.5 the reach is 0.5 x 0.75 = 0.375.
TEST(VolumeBlending, ALocalVolumeFadesInByDistanceAsTheCameraMoves) {
    // A 2 x 2 x 2 box at x = 10 with density 1.25 (the default is 0.25), fading over 4 units.
    struct Case {
        float cameraX, weight, blendDistance;
        float expected;
    } cases[] = {
        {10, 1, 4, 1.25f},      // at the centre
        {11, 1, 4, 1.25f},      // on a face
        {12, 1, 4, 1.0f},       // 1 of 4 units out: three quarters
        {13, 1, 4, 0.75f},      // halfway
        {15, 1, 4, 0.25f},      // at the edge of the fade
        {30, 1, 4, 0.25f},      // far away
        {12, 0.5f, 4, 0.625f},  // weight times fade
        {10.5f, 1, 0, 1.25f},   // no fade: inside reaches fully
        {11.5f, 1, 0, 0.25f},   // and outside not at all
    };
    for (const Case& c : cases) {
        Scene s;
        Volume* v = s.global(0, c.weight, hazeProfile(1.25f));
        v->isGlobal = false;
        v->blendDistance = c.blendDistance;
        v->transform()->setPosition({10, 0, 0});
        v->gameObject()->addComponent<BoxCollider>()->setSize({2, 2, 2});
        s.camera->transform()->setPosition({c.cameraX, 0, 0});
        EXPECT_FLOAT_EQ(s.blended().density.value(), c.expected) << c.cameraX << " " << c.weight;
    }

    // The stack follows the camera from frame to frame.
    Scene s;
    Volume* v = s.global(0, 1, hazeProfile(1.25f));
    v->isGlobal = false;
    v->blendDistance = 4;
    EXPECT_EQ(s.blended().density.value(), 0.25f);  // no collider: no shape, no reach
    auto* sphere = v->gameObject()->addComponent<SphereCollider>();
    sphere->setRadius(1);
    float seen[4];
    // Distances from the surface of the sphere at the origin: inside, 2 out, 4 out, and on the
    // surface. Going back at the end shows that no earlier result sticks.
    float xs[4] = {0, 3, 5, 1};
    for (int i = 0; i < 4; ++i) {
        s.camera->transform()->setPosition({xs[i], 0, 0});
        seen[i] = s.blended().density.value();
    }
    EXPECT_FLOAT_EQ(seen[0], 1.25f);
    EXPECT_FLOAT_EQ(seen[1], 0.75f);
    EXPECT_FLOAT_EQ(seen[2], 0.25f);
    EXPECT_FLOAT_EQ(seen[3], 1.25f);
    // A disabled collider gives no shape, just like a missing one.
    sphere->setEnabled(false);
    EXPECT_EQ(s.blended().density.value(), 0.25f);
}

TEST(VolumeBlending, ALocalVolumeOfHigherPriorityBlendsOverAGlobalOne) {
    Scene s;
    s.global(0, 1, hazeProfile(1));
    Volume* local = s.global(1, 1, hazeProfile(3));
    local->isGlobal = false;
    local->blendDistance = 2;
    local->gameObject()->addComponent<BoxCollider>()->setSize({2, 2, 2});
    struct Case {
        float z, expected;
    } cases[] = {{0, 3}, {2, 2}, {3, 1}, {-2.5f, 1.5f}};
    for (const Case& c : cases) {
        s.camera->transform()->setPosition({0, 0, c.z});
        EXPECT_FLOAT_EQ(s.blended().density.value(), c.expected) << c.z;
    }
    // The camera is still at z = -2.5, where the local volume reaches by a quarter.
    local->setPriority(-1);  // now the global one applies last and covers it
    EXPECT_FLOAT_EQ(s.blended().density.value(), 1);
}

}  // namespace
}  // namespace engine
