// The services an engine's parts share: made on first use, one of each type an engine, destroyed
// when the engine ends, the last made first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

std::vector<std::string> ended;

struct Counter {
    int value = 0;
    ~Counter() { ended.push_back("counter"); }
};

// Made from its engine; ends while the engine is still current, after its objects are gone.
struct Registry {
    explicit Registry(Engine& engine) : engine(engine) {}
    ~Registry() {
        ended.push_back(&Engine::current() == &engine && engine.world().find("kept") == nullptr
                            ? "registry"
                            : "registry, too early");
    }
    Engine& engine;
};

TEST(EngineServices, AreMadeOnFirstUseOncePerEngineAndEndLastMadeFirst) {
    ended.clear();
    {
        Engine engine(EngineOptions::manual());
        EXPECT_EQ(engine.services().find<Counter>(), nullptr) << "nothing is made before it is asked for";
        engine.services().get<Counter>().value = 3;
        EXPECT_EQ(engine.services().get<Counter>().value, 3) << "the same service on every call";
        EXPECT_EQ(&engine.services().get<Registry>().engine, &engine);
        std::shared_ptr<Counter> shared = engine.services().share<Counter>();
        EXPECT_EQ(shared.get(), engine.services().find<Counter>());
        engine.world().create("kept");
        shared.reset();
        EXPECT_TRUE(ended.empty());
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"registry", "counter"}));
}

TEST(EngineServices, EachEngineHasItsOwn) {
    ended.clear();
    Engine first(EngineOptions::manual());
    {
        Engine second(EngineOptions::manual());
        first.services().get<Counter>().value = 1;
        second.services().get<Counter>().value = 2;
        EXPECT_NE(&first.services().get<Counter>(), &second.services().get<Counter>());
    }
    EXPECT_EQ(ended, std::vector<std::string>{"counter"}) << "the second engine's went with it";
    EXPECT_EQ(first.services().get<Counter>().value, 1);
}

}  // namespace
}  // namespace engine::test
