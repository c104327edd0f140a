// Destroying at once from inside the engine's own calls: the destroyed behaviour is still on
// the stack, and so is the engine loop that called it. Run under ASan, these catch any use of
// freed memory.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine::test {
namespace {

using Calls = std::vector<std::string>;

enum class When { Awake, OnEnable, Start, Update, LateUpdate };

const char* nameOf(When when) {
    switch (when) {
        case When::Awake:
            return "awake";
        case When::OnEnable:
            return "onEnable";
        case When::Start:
            return "start";
        case When::Update:
            return "update";
        case When::LateUpdate:
            return "lateUpdate";
    }
    return "?";
}

// What a self-destroying behaviour saw, kept outside its memory.
struct Seen {
    Calls calls;
    bool aliveAfter = true;
    bool objectAliveAfter = true;
    std::string objectNameAfter;
};

// Destroys itself, or its object, at once from one of its calls, then goes on in that call
// reading its own members and its object, as game code does.
class SelfDestroyer : public Behaviour {
public:
    SelfDestroyer(When when, bool wholeObject, Seen* seen)
        : when_(when), wholeObject_(wholeObject), seen_(seen) {}

protected:
    void awake() override { reached(When::Awake); }
    void onEnable() override { reached(When::OnEnable); }
    void start() override { reached(When::Start); }
    void update() override { reached(When::Update); }
    void lateUpdate() override { reached(When::LateUpdate); }
    void onDisable() override { seen_->calls.push_back("onDisable"); }
    void onDestroy() override { seen_->calls.push_back("onDestroy"); }

private:
    void reached(When now) {
        seen_->calls.push_back(nameOf(now));
        if (now != when_) return;
        GameObject::destroyImmediate(wholeObject_ ? static_cast<Object*>(gameObject()) : this);
        seen_->calls.push_back(std::string(nameOf(now)) + ":after");
        seen_->aliveAfter = alive();
        seen_->objectAliveAfter = gameObject()->alive();
        seen_->objectNameAfter = gameObject()->name();
        gameObject()->getComponent<Behaviour>();
        transform()->position();
    }

    When when_;
    bool wholeObject_;
    Seen* seen_;
};

// Counts its frame calls.
struct Ticker : Behaviour {
    int updates = 0, lates = 0;
    void update() override { ++updates; }
    void lateUpdate() override { ++lates; }
};

struct DestroyCase {
    When when;
    bool wholeObject;
    const char* calls;  // what the destroyer sees, in order, over four frames
};

class DestroyFromInsideTest : public CoreTest, public ::testing::WithParamInterface<DestroyCase> {};

std::string joined(const Calls& calls) {
    std::string out;
    for (const auto& c : calls) out += (out.empty() ? "" : ",") + c;
    return out;
}

TEST_P(DestroyFromInsideTest, TheCallGoesOnTheObjectReadsAbsentAndTheOthersRun) {
    const DestroyCase& c = GetParam();
    GameObject* go = GameObject::create("a");
    Ref<GameObject> goRef(go);
    GameObject* child = GameObject::create("a-child", go->transform());
    GameObject* next = GameObject::create("b");
    const size_t objectsBefore = engine.world().objectCount();
    Ref<Ticker> sibling(go->addComponent<Ticker>());
    Ref<Ticker> childTicker(child->addComponent<Ticker>());
    Seen seen;
    auto* added = go->addComponent<SelfDestroyer>(c.when, c.wholeObject, &seen);
    Ref<Ticker> later;
    if (goRef) later = go->addComponent<Ticker>();
    Ticker* other = next->addComponent<Ticker>();  // comes after the destroyer in every phase

    frames(4);

    EXPECT_EQ(joined(seen.calls), c.calls);
    EXPECT_FALSE(seen.aliveAfter) << "absent at once, inside the call that destroyed it";
    EXPECT_EQ(seen.objectAliveAfter, !c.wholeObject);
    EXPECT_EQ(seen.objectNameAfter, "a");
    const bool duringCreation = c.when == When::Awake || c.when == When::OnEnable;
    EXPECT_EQ(added == nullptr, duringCreation)
        << "addComponent answers nullptr for what its calls destroyed";
    EXPECT_EQ(engine.world().objectCount(), c.wholeObject ? objectsBefore - 2 : objectsBefore);
    EXPECT_EQ(other->updates, 4) << "the phase went on with the next object";
    EXPECT_EQ(other->lates, 4);
    if (c.wholeObject) {
        EXPECT_FALSE(goRef);
        EXPECT_EQ(GameObject::find("a"), nullptr);
        EXPECT_EQ(GameObject::find("a-child"), nullptr);
        EXPECT_FALSE(sibling);
        EXPECT_FALSE(childTicker);
    } else {
        EXPECT_EQ(go->getComponent<SelfDestroyer>(), nullptr);
        EXPECT_EQ(go->components().size(), 3u) << "the transform and two tickers";
        ASSERT_TRUE(sibling);
        EXPECT_EQ(sibling->updates, 4);
        EXPECT_EQ(later->updates, 4);
        EXPECT_EQ(childTicker->updates, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FiveCallsTimesComponentOrObject, DestroyFromInsideTest,
    ::testing::Values(
        DestroyCase{When::Awake, false, "awake,onDestroy,awake:after"},
        DestroyCase{When::Awake, true, "awake,onDestroy,awake:after"},
        DestroyCase{When::OnEnable, false, "awake,onEnable,onDisable,onDestroy,onEnable:after"},
        DestroyCase{When::OnEnable, true, "awake,onEnable,onDisable,onDestroy,onEnable:after"},
        DestroyCase{When::Start, false, "awake,onEnable,start,onDisable,onDestroy,start:after"},
        DestroyCase{When::Start, true, "awake,onEnable,start,onDisable,onDestroy,start:after"},
        DestroyCase{When::Update, false, "awake,onEnable,start,update,onDisable,onDestroy,update:after"},
        DestroyCase{When::Update, true, "awake,onEnable,start,update,onDisable,onDestroy,update:after"},
        DestroyCase{When::LateUpdate, false,
                    "awake,onEnable,start,update,lateUpdate,onDisable,onDestroy,lateUpdate:after"},
        DestroyCase{When::LateUpdate, true,
                    "awake,onEnable,start,update,lateUpdate,onDisable,onDestroy,lateUpdate:after"}),
    [](const auto& info) {
        return std::string(nameOf(info.param.when)) + (info.param.wholeObject ? "Object" : "Component");
    });

// Destroys, from its disable call, the object (or another component of it) that is being torn
// down, while the teardown walks that object's components.
class TeardownMeddler : public Behaviour {
public:
    TeardownMeddler(Object** target, std::vector<std::string>* calls) : target_(target), calls_(calls) {}

protected:
    void onDisable() override {
        calls_->push_back("meddler:onDisable");
        GameObject::destroyImmediate(*target_);
    }
    void onDestroy() override { calls_->push_back("meddler:onDestroy"); }

private:
    Object** target_;
    std::vector<std::string>* calls_;
};

TEST_F(CoreTest, DestroyingAgainFromInsideATeardownRunsEveryCallOnce) {
    // Destroying the component at once tears it down at once, ahead of the teardown's order.
    const Calls inOrder{"meddler:onDisable", "m:onDisable", "meddler:onDestroy", "m:onDestroy"};
    const Calls componentFirst{"meddler:onDisable", "m:onDisable", "m:onDestroy", "meddler:onDestroy"};
    struct Case {
        const char* name;
        bool deferred;     // the outer destruction: at the end of the frame, or at once
        bool wholeObject;  // what the meddler destroys at once from inside
        Calls expected;
    } cases[] = {{"deferred, object", true, true, inOrder},
                 {"deferred, component", true, false, componentFirst},
                 {"at once, object", false, true, inOrder},
                 {"at once, component", false, false, componentFirst}};
    for (const auto& c : cases) {
        calls.clear();
        const size_t objectsBefore = engine.world().objectCount();
        GameObject* go = GameObject::create("m");
        Object* target = nullptr;
        go->addComponent<TeardownMeddler>(&target, &calls);
        auto* last = go->addComponent<Recorder>(&calls);
        target = c.wholeObject ? static_cast<Object*>(go) : last;
        calls.clear();
        if (c.deferred) {
            GameObject::destroy(go);
            frames(1);
        } else {
            GameObject::destroyImmediate(go);
        }
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_EQ(engine.world().objectCount(), objectsBefore) << c.name;
        frames(1);
        EXPECT_EQ(calls.size(), 4u) << c.name;
    }
}

TEST_F(CoreTest, ADestroyedObjectCannotBecomeAParentOrAChild) {
    struct Keeper : Behaviour {
        Transform* keptTransform = nullptr;
        Transform* livingChild = nullptr;
        void update() override {
            keptTransform = transform();
            GameObject::destroyImmediate(gameObject());
            // Memory still there: both attempts must be refused, or the living object would
            // end up in (or hold) memory that goes when the frame ends.
            livingChild->setParent(keptTransform);
            keptTransform->setParent(livingChild);
        }
    };
    GameObject* living = GameObject::create("living");
    auto* keeper = GameObject::create("doomed")->addComponent<Keeper>();
    keeper->livingChild = living->transform();
    frames(2);
    EXPECT_EQ(living->transform()->parent(), nullptr);
    EXPECT_EQ(living->transform()->childCount(), 0);
    EXPECT_EQ(GameObject::find("doomed"), nullptr);
}

TEST_F(CoreTest, MemoryOfWhatWasDestroyedAtOnceGoesWhenTheOutermostCallEnds) {
    // Outside any engine call, destroyImmediate is itself the outermost call.
    GameObject* go = GameObject::create("x");
    std::weak_ptr<ObjectLife> life = go->life();
    struct Probe : Behaviour {
        std::shared_ptr<int> token = std::make_shared<int>(1);
    };
    std::weak_ptr<int> token = go->addComponent<Probe>()->token;
    GameObject::destroyImmediate(go);
    EXPECT_TRUE(token.expired()) << "freed once the outermost call returned";
    {
        World::CallScope outer(engine.world());
        GameObject* y = GameObject::create("y");
        token = y->addComponent<Probe>()->token;
        GameObject::destroyImmediate(y);
        EXPECT_FALSE(token.expired()) << "kept while a call is under way";
        EXPECT_EQ(GameObject::find("y"), nullptr);
    }
    EXPECT_TRUE(token.expired());
}

}  // namespace
}  // namespace engine::test
