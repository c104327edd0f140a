/*
 * Steps a manually clocked engine frame by frame and checks which life-cycle calls behaviours get,
 * in what order, and when objects and handles stop existing. Recorder behaviours append to the
 * fixture's shared `calls` list, so a test usually creates objects, clears the list, acts, and
 * compares what was added. Clearing at the right moment matters, since addComponent, setActive and
 * setEnabled can run calls before they return. Destruction through destroy, by contrast, shows up
 * only after another frame.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

using Calls = std::vector<std::string>;

// Creation and start are separate: addComponent runs awake and onEnable before it returns, while
// start waits for the next frame.
TEST_F(CoreTest, ComponentOnActiveObjectIsCreatedAtOnceThenRunsInFrameOrder) {
    GameObject* go = GameObject::create("a");
    go->addComponent<Recorder>(&calls);
    EXPECT_EQ(calls, (Calls{"a:awake", "a:onEnable"}));

    calls.clear();
    frames(1);  // 0.02 s: exactly one physics step
    EXPECT_EQ(calls, (Calls{"a:start", "a:update", "a:lateUpdate", "a:onGUI"}))
        << "a behaviour gets no physics step before its first-frame call";
    // In the second frame the behaviour has started, so the physics step reaches it, ahead of
    // update. Start does not come again.
    calls.clear();
    frames(1);
    EXPECT_EQ(calls, (Calls{"a:fixedUpdate", "a:update", "a:lateUpdate", "a:onGUI"}));
}

// Activity is inherited: the child keeps its own flag set while the inactive parent makes it
// inactive in the hierarchy. A component added in that state gets no call at all, not even awake.
TEST_F(CoreTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* parent = GameObject::create("p");
    GameObject* child = GameObject::create("c", parent->transform());
    parent->setActive(false);
    child->addComponent<Recorder>(&calls);
    frames(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    // Activating the parent runs the child's postponed calls inside setActive, without a frame.
    // Deactivating it later gives onDisable alone, as nothing is destroyed.
    parent->setActive(true);
    EXPECT_EQ(calls, (Calls{"c:awake", "c:onEnable"}));
    calls.clear();
    parent->setActive(false);
    EXPECT_EQ(calls, (Calls{"c:onDisable"}));
}

TEST_F(CoreTest, DisabledBehaviourGetsNoFrameCalls) {
    GameObject* go = GameObject::create("a");
    auto* r = go->addComponent<Recorder>(&calls);
    frames(1);
    // The list is cleared after the disabling, so the empty check covers just the two frames that
    // follow. Enabling again repeats onEnable but not awake.
    r->setEnabled(false);
    calls.clear();
    frames(2);
    EXPECT_TRUE(calls.empty());
    r->setEnabled(true);
    EXPECT_EQ(calls, (Calls{"a:onEnable"}));
}

// Destroying a parent marks the whole subtree at once, but the objects are torn down at the end of
// the frame. The teardown goes through the subtree twice, parent before child each time: first the
// disables, then the destroys.
TEST_F(CoreTest, DestroyIsDeferredButHandlesReadAbsentAtOnce) {
    GameObject* parent = GameObject::create("p");
    GameObject* child = GameObject::create("c", parent->transform());
    parent->addComponent<Recorder>(&calls);
    auto* childRecorder = child->addComponent<Recorder>(&calls);
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Recorder> recorderRef(childRecorder);
    frames(1);
    calls.clear();

    GameObject::destroy(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(recorderRef);
    EXPECT_EQ(GameObject::find("p"), nullptr);
    EXPECT_TRUE(calls.empty()) << "the destruction calls wait for the end of the frame";

    frames(1);
    EXPECT_EQ(calls, (Calls{"p:onDisable", "c:onDisable", "p:onDestroy", "c:onDestroy"}))
        << "no frame calls after destroy; every disable before the destroys";
    EXPECT_EQ(engine.world().objectCount(), 0u);
}

// A handle to a destroyed object equals nullptr and still equals other handles to that object, so
// equality with nullptr does not mean its identity is lost.
TEST_F(CoreTest, HandlesCompareByObject) {
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    Ref<GameObject> a1(a), a2(a), b1(b);
    EXPECT_EQ(a1, a2);
    EXPECT_FALSE(a1 == b1);
    GameObject::destroy(a);
    EXPECT_EQ(a1, a2) << "still the same object after destruction";
    EXPECT_TRUE(a1 == nullptr);
    // Reading through the raw pointer `a` works here because no frame has run since destroy, so
    // its memory is still held.
    EXPECT_NE(a->instanceId(), b->instanceId());
}

TEST_F(CoreTest, DestroyingOneComponentKeepsTheObject) {
    GameObject* go = GameObject::create("a");
    auto* r = go->addComponent<Recorder>(&calls);
    calls.clear();
    // Lookup stops finding the component immediately, while its onDisable and onDestroy wait for
    // the frame.
    GameObject::destroy(r);
    EXPECT_EQ(go->getComponent<Recorder>(), nullptr);
    frames(1);
    EXPECT_EQ(calls, (Calls{"a:onDisable", "a:onDestroy"}));
    EXPECT_TRUE(go->alive());
    EXPECT_EQ(go->components().size(), 1u) << "only the transform is left";
}

// Two levels of inheritance, so that a lookup by Base has to match a component whose exact type is
// Derived.
struct Base : Behaviour {};
struct Derived : Base {};

TEST_F(CoreTest, ComponentLookupFindsBaseTypesAndChildren) {
    GameObject* root = GameObject::create("root");
    GameObject* kid = GameObject::create("kid", root->transform());
    auto* d = kid->addComponent<Derived>();
    // getComponent looks at the object itself, so the root does not see the kid's component. The
    // parent search also begins at the object itself, which is why it gives the kid's own
    // transform and not the root's.
    EXPECT_EQ(root->getComponent<Base>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Base>(), d);
    EXPECT_EQ(kid->getComponent<Behaviour>(), d);
    EXPECT_EQ(kid->getComponentInParent<Transform>(), kid->transform());
    // Child searches skip inactive objects unless passed true. With the kid inactive, the
    // transform count falls from 2 to 1, the root's own.
    kid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Base>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Base>(true), d);
    EXPECT_EQ(root->getComponentsInChildren<Transform>().size(), 1u);
}

// Handlers are registered by name in the constructor, so they are in place by the time
// addComponent returns.
struct Messenger : Behaviour {
    std::vector<std::string> got;
    int calls = 0;
    Messenger() {
        defineMessage("ActionEvent", [this](const std::string& s) { got.push_back(s); });
        defineMethod("tick", [this] { ++calls; });
    }
};

// sendMessage returns how many behaviours handled the name: the two Messengers give 2, and
// Derived, which defines no message, adds nothing. A name nobody defines gives 0 and is not an
// error.
TEST_F(CoreTest, NamedMessagesReachEveryBehaviourThatDefinesThem) {
    GameObject* go = GameObject::create("a");
    auto* m1 = go->addComponent<Messenger>();
    auto* m2 = go->addComponent<Messenger>();
    go->addComponent<Derived>();
    EXPECT_EQ(go->sendMessage("ActionEvent", "jump"), 2);
    EXPECT_EQ(go->sendMessage("Other", "x"), 0);
    EXPECT_EQ(m1->got, std::vector<std::string>{"jump"});
    EXPECT_EQ(m2->got, std::vector<std::string>{"jump"});
}

// Only a change of the pause state is passed on, so setting true twice gives one pause call. The
// behaviour on the deactivated object hears neither call.
TEST_F(CoreTest, PauseReachesEveryEnabledBehaviour) {
    GameObject::create("a")->addComponent<Recorder>(&calls);
    GameObject* off = GameObject::create("off");
    off->addComponent<Recorder>(&calls);
    off->setActive(false);
    calls.clear();
    engine.setPaused(true);
    engine.setPaused(true);
    engine.setPaused(false);
    EXPECT_EQ(calls, (Calls{"a:pause", "a:resume"}));
}

// Counts before throwing, so the counter shows that update was entered even though it never
// finishes.
struct Thrower : Behaviour {
    int updates = 0;
    void update() override {
        ++updates;
        throw std::runtime_error("boom");
    }
};

// The engine catches what update throws and logs it as an exception. The thrower stays enabled and
// is called again next frame, so two frames give two updates and two reports.
TEST_F(CoreTest, AFailingBehaviourIsReportedAndOthersGoOn) {
    std::vector<std::string> errors;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Exception) errors.push_back(m);
    });
    // The failing object is created first, so its exception comes before the good object's update
    // in the same frame.
    GameObject* go = GameObject::create("bad");
    auto* t = go->addComponent<Thrower>();
    GameObject::create("good")->addComponent<Recorder>(&calls);
    frames(2);
    EXPECT_EQ(t->updates, 2);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "good:update"), 2);
}

TEST_F(CoreTest, ShutdownDestroysEverythingWithItsCalls) {
    GameObject::create("a")->addComponent<Recorder>(&calls);
    frames(1);
    calls.clear();
    // Shutdown runs the teardown calls itself; no further frame is needed.
    engine.shutdown();
    EXPECT_EQ(calls, (Calls{"a:onDisable", "a:onDestroy"}));
    EXPECT_EQ(engine.world().objectCount(), 0u);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

struct OnlyLate : Behaviour {
    int late = 0;
    void lateUpdate() override { ++late; }
};

TEST_F(CoreTest, AFrameVisitsOnlyTheCallsABehaviourOverrides) {
    auto* b = GameObject::create("late")->addComponent<OnlyLate>();
    frames(3);
    EXPECT_EQ(b->late, 3);
    b->setEnabled(false);
    frames(1);
    b->setEnabled(true);
    frames(2);
    EXPECT_EQ(b->late, 5) << "taken out of the calls it skips, kept in the one it overrides";
    GameObject::destroy(b->gameObject());
    frames(1);
    EXPECT_EQ(engine.world().objectCount(), 0u);
}

// Every phase there is, so that a phase added later is checked too.
std::vector<FramePhase> allPhases() {
    std::vector<FramePhase> phases;
    // Relies on the phase values running without gaps from 0 up to Count, which stands one past
    // the last real phase.
    for (size_t p = 0; p < static_cast<size_t>(FramePhase::Count); ++p)
        phases.push_back(static_cast<FramePhase>(p));
    return phases;
}

struct Idle : Behaviour {};

// runsIn tells whether a behaviour is on a phase's list. Enabling alone does not settle that: the
// lists match the overridden calls once the behaviour has run some frames, and disabling takes it
// off them at once.
TEST_F(CoreTest, PhaseMembershipFollowsEnableOverridesAndDestruction) {
    GameObject* parked = GameObject::create("parked");
    parked->setActive(false);
    auto* waiting = parked->addComponent<OnlyLate>();
    auto* idle = GameObject::create("idle")->addComponent<Idle>();
    auto* late = GameObject::create("late")->addComponent<OnlyLate>();
    for (FramePhase p : allPhases()) {
        SCOPED_TRACE(static_cast<int>(p));
        EXPECT_FALSE(waiting->runsIn(p)) << "never enabled: in no phase";
        EXPECT_FALSE(idle->runsIn(p)) << "not started: in no phase";
    }
    frames(2);
    for (FramePhase p : allPhases()) {
        SCOPED_TRACE(static_cast<int>(p));
        EXPECT_FALSE(idle->runsIn(p)) << "overrides nothing: left every phase";
        EXPECT_EQ(late->runsIn(p), p == FramePhase::Late);
        EXPECT_FALSE(waiting->runsIn(p));
    }
    // Taking the idle one out must leave the others' slots alone.
    idle->setEnabled(false);
    GameObject::destroy(idle->gameObject());
    frames(1);
    // Two frames before the idle object went and one after make 3, so the removal cost the other
    // behaviour no call.
    EXPECT_EQ(late->late, 3);
    late->setEnabled(false);
    for (FramePhase p : allPhases()) EXPECT_FALSE(late->runsIn(p)) << static_cast<int>(p);
}

// Odd-numbered objects hang under the root and even-numbered ones have no parent: 1000 of each.
TEST_F(CoreTest, ManyObjectsDestroyedInOneFrameAllGo) {
    GameObject* root = GameObject::create("root");
    for (int i = 0; i < 2000; ++i) {
        GameObject* go = GameObject::create("n" + std::to_string(i), i % 2 ? root->transform() : nullptr);
        go->addComponent<OnlyLate>();
    }
    frames(1);
    // This destroys 1001 top-level objects, and the 1000 children go with their root. The survivor
    // is created after that but before the frame's cleanup, which must remove only what was
    // marked.
    for (GameObject* r : engine.world().rootObjects()) GameObject::destroy(r);
    GameObject::create("survivor");
    frames(1);
    EXPECT_EQ(engine.world().objectCount(), 1u);
    EXPECT_NE(GameObject::find("survivor"), nullptr);
}

}  // namespace
}  // namespace engine::test
