// Which engine the static conveniences act on, with several engines made and dropped in any
// order.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

// The caller owns the engine, so resetting the pointer is what destroys it and lets a test choose
// the order.
std::unique_ptr<Engine> makeEngine() {
    return std::make_unique<Engine>(EngineOptions::manual(1));
}

// Creates an object by the static convenience from inside its engine's frame.
struct Spawner : Behaviour {
    // Kept so the test can compare it after the step; it is only an observed address and owns
    // nothing.
    Engine* seenCurrent = nullptr;
    void update() override {
        seenCurrent = &Engine::current();
        GameObject::create("spawned");
    }
};

TEST(CurrentEngine, TwoEnginesDestroyedInEitherOrder) {
    for (bool newestFirst : {false, true}) {
        SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
        // Also proves, on the second round, that the first left no engine registered.
        ASSERT_EQ(Engine::currentOrNull(), nullptr);
        auto older = makeEngine();
        auto newer = makeEngine();
        EXPECT_EQ(&Engine::current(), newer.get()) << "the most recently made";

        // While the older one steps, its behaviours act on it.
        auto* spawner = older->world().create("spawner")->addComponent<Spawner>();
        EXPECT_EQ(&spawner->engine(), older.get()) << "a component reaches its engine through its world";
        older->step();
        EXPECT_EQ(spawner->seenCurrent, older.get());
        EXPECT_NE(older->world().find("spawned"), nullptr);
        EXPECT_EQ(newer->world().find("spawned"), nullptr);
        // Destruction acts in the object's own world, whichever engine is current.
        GameObject::destroyImmediate(older->world().find("spawned"));
        EXPECT_EQ(older->world().find("spawned"), nullptr);

        // References to the owning pointers, so the resets below destroy the real engines in the
        // order chosen for this round.
        std::unique_ptr<Engine>& first = newestFirst ? newer : older;
        std::unique_ptr<Engine>& second = newestFirst ? older : newer;
        Engine* survivor = second.get();
        first.reset();
        // Oldest first, the current engine must stay current; newest first, the choice must fall
        // back to the older one.
        EXPECT_EQ(Engine::currentOrNull(), survivor);
        GameObject* made = GameObject::create("after");
        EXPECT_EQ(&made->engine(), survivor);
        EXPECT_EQ(survivor->world().find("after"), made);
        survivor->step();

        second.reset();
        EXPECT_EQ(Engine::currentOrNull(), nullptr);
        // With no engine left, currentOrNull answers null while current and the static create
        // throw.
        EXPECT_THROW(Engine::current(), std::logic_error);
        EXPECT_THROW(GameObject::create("nowhere"), std::logic_error);
    }
}

TEST(CurrentEngine, ScopesNestAndOutliveTheirEngineSafely) {
    auto a = makeEngine();
    auto b = makeEngine();
    {
        Engine::Scope inA(*a);
        EXPECT_EQ(&Engine::current(), a.get());
        {
            auto c = makeEngine();
            // Declared after c, so it would normally end before its engine; the explicit reset
            // below reverses that, and the scope's destructor then runs with the engine already
            // gone.
            Engine::Scope inC(*c);
            EXPECT_EQ(&Engine::current(), c.get());
            c.reset();  // goes while its scope is open
            EXPECT_EQ(&Engine::current(), a.get()) << "the scope of a gone engine is skipped";
        }
        EXPECT_EQ(&Engine::current(), a.get());
        // The remaining open scope now refers to a destroyed engine, so the choice falls through
        // to b, the only engine left.
        a.reset();
        EXPECT_EQ(&Engine::current(), b.get());
    }
    EXPECT_EQ(&Engine::current(), b.get());
}

TEST(CurrentEngine, ScopesEndedOutOfOrderLeaveTheOthersIntact) {
    auto a = makeEngine();
    auto b = makeEngine();
    // Held by pointer so that the scopes can end in the order they were opened, which block
    // scoping would not allow.
    auto inB = std::make_unique<Engine::Scope>(*b);
    auto inA = std::make_unique<Engine::Scope>(*a);
    // Ends the outer scope while the inner one is open; a must remain current even though b is the
    // newer engine.
    inB.reset();
    EXPECT_EQ(&Engine::current(), a.get());
    inA.reset();
    EXPECT_EQ(&Engine::current(), b.get()) << "no scope left: the most recent engine";
}

}  // namespace
}  // namespace engine::test
