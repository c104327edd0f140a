/*
 * Pins down when coroutines and delayed calls owned by a behaviour wake, and what ends them. The
 * tests start a routine or a delayed call on a component, step the engine with the fixture's
 * frames(n), and compare what the component recorded. Waiter counts its own updates and stamps its
 * marks with that count, so a tag shows both the order and the frame of a wake-up. Delayed records
 * game time instead, and its method is reached by name.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

// Each routine writes "<tag>@<frame>" whenever it wakes.
struct Waiter : Behaviour {
    std::vector<std::string> seen;
    int64_t frameNow = 0;
    // Runs before the routines of the same frame resume, so a routine woken in the first frame
    // already reads 1.
    void update() override { ++frameNow; }
    void mark(const std::string& tag) { seen.push_back(tag + "@" + std::to_string(frameNow)); }

    Routine nextFrames() {
        mark("begin");
        co_await nextFrame();
        mark("next");
        // Inside a routine frames(3) is something to wait on, while in the test bodies frames(n)
        // steps the engine. Waking at 1 and waiting 3 gives "plus3@4".
        co_await frames(3);
        mark("plus3");
    }
    Routine endOfFrames() {
        co_await endOfFrame();
        mark("end");
        co_await endOfFrame();
        mark("end2");
    }
    Routine timed() {
        co_await seconds(0.25);
        mark("quarter");
    }
    // The flag is read through the pointer at each check, so it has to outlive the wait.
    Routine conditional(const bool* flag) {
        co_await until([flag] { return *flag; });
        mark("flag");
    }
    Routine forever() {
        for (;;) {
            co_await nextFrame();
            mark("tick");
        }
    }
};

TEST_F(CoreTest, RoutinesRunToTheirFirstWaitAtOnceAndResumeByFrames) {
    auto* w = GameObject::create("w")->addComponent<Waiter>();
    w->startRoutine(w->nextFrames());
    EXPECT_EQ(w->seen, std::vector<std::string>{"begin@0"});
    frames(5);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"begin@0", "next@1", "plus3@4"}))
        << "routines resume after the frame calls of their frame";
}

TEST_F(CoreTest, EndOfFrameWaitsForThisFramesEndThenTheNext) {
    auto* w = GameObject::create("w")->addComponent<Waiter>();
    frames(1);
    // Started between frames, after the end of frame 1 has passed, so the first wait finishes at
    // the end of frame 2 and the second at the end of frame 3.
    w->startRoutine(w->endOfFrames());
    EXPECT_TRUE(w->seen.empty());
    frames(1);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"end@2"}));
    frames(1);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"end@2", "end2@3"}));
}

TEST_F(CoreTest, SecondsFollowGameTimeOnTheManualClock) {
    auto* w = GameObject::create("w")->addComponent<Waiter>();
    w->startRoutine(w->timed());
    // A frame is 0.02 s here, so the 0.25 s wait is still open after 12 frames and ends in the
    // 13th.
    frames(12);  // 0.24 s
    EXPECT_TRUE(w->seen.empty());
    frames(1);  // 0.26 s
    EXPECT_EQ(w->seen, (std::vector<std::string>{"quarter@13"}));
}

TEST_F(CoreTest, UntilChecksItsConditionOncePerFrame) {
    auto* w = GameObject::create("w")->addComponent<Waiter>();
    bool flag = false;
    w->startRoutine(w->conditional(&flag));
    frames(3);
    EXPECT_TRUE(w->seen.empty());
    flag = true;
    frames(1);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"flag@4"}));
}

TEST_F(CoreTest, RoutinesStopWithTheirOwner) {
    GameObject* a = GameObject::create("a");
    auto* w = a->addComponent<Waiter>();
    w->startRoutine(w->forever());
    frames(2);
    EXPECT_EQ(w->seen.size(), 2u);

    // Disabling stops update() and so frameNow, which is why this test compares the number of
    // marks and not their tags.
    w->setEnabled(false);
    frames(1);
    EXPECT_EQ(w->seen.size(), 3u) << "a disabled behaviour keeps its routines";

    // Switching off and on again with no frame between is enough to drop the routine: the count
    // stays at 3.
    a->setActive(false);
    a->setActive(true);
    frames(2);
    EXPECT_EQ(w->seen.size(), 3u) << "deactivating the object stops them for good";

    w->setEnabled(true);
    w->startRoutine(w->forever());
    frames(1);
    EXPECT_EQ(w->seen.size(), 4u);
    // The endless routine has no exit of its own, so a count of 0 shows that destroying the owner
    // released it from the scheduler.
    GameObject::destroy(a);
    frames(2);
    EXPECT_EQ(engine.scheduler().routineCount(), 0u);
}

TEST_F(CoreTest, RoutineStoppedById) {
    auto* w = GameObject::create("w")->addComponent<Waiter>();
    RoutineId id = w->startRoutine(w->forever());
    frames(1);
    w->stopRoutine(id);
    frames(2);
    EXPECT_EQ(w->seen.size(), 1u);
}

struct Delayed : Behaviour {
    std::vector<double> at;
    Delayed() {
        // Ties the name to a lambda that holds this, so invoke() can find the method by its
        // string.
        defineMethod("fire", [this] { at.push_back(now()); });
    }
    double now() const { return Engine::current().time().time(); }
};

TEST_F(CoreTest, DelayedCallsByNameOnGameTime) {
    auto* d = GameObject::create("d")->addComponent<Delayed>();
    // Four frames reach 0.08 s, short of 0.09; the fifth reaches 0.10, which is the time recorded.
    d->invoke("fire", 0.09f);
    EXPECT_TRUE(d->isInvoking("fire"));
    frames(4);
    EXPECT_TRUE(d->at.empty());
    frames(1);
    ASSERT_EQ(d->at.size(), 1u);
    EXPECT_NEAR(d->at[0], 0.1, 1e-6);
    EXPECT_FALSE(d->isInvoking("fire"));

    d->invoke("fire", 0.04f);
    d->cancelInvoke("fire");
    // Five frames last 0.10 s, well past the 0.04 s delay, so an uncancelled call would have shown
    // up.
    frames(5);
    EXPECT_EQ(d->at.size(), 1u);

    // Four frames cover 0.08 s, so calls due after 0, 0.04 and 0.08 s raise the count from 1 to 4.
    d->invokeRepeating("fire", 0.0f, 0.04f);
    frames(4);
    EXPECT_EQ(d->at.size(), 4u) << "at once, then every 0.04 s";
}

TEST_F(CoreTest, UnknownDelayedMethodIsLoggedNotFatal) {
    std::vector<std::string> warnings;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Warning) warnings.push_back(m);
    });
    auto* d = GameObject::create("d")->addComponent<Delayed>();
    d->invoke("missing", 0);
    frames(1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("missing"), std::string::npos);
}

}  // namespace
}  // namespace engine::test
