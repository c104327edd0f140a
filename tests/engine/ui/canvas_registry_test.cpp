/*
 * Checks which canvases the compositor counts as roots after the scene changes, and how many
 * objects it visits in a frame. The first test builds the same three objects for each row of a
 * table, steps the engine, applies the row's change, steps again and compares names in draw order.
 * The second compares readings of the compositor's running visit counter, so only differences
 * between two readings matter.
 */
#include <functional>
#include <string>
#include <vector>

#include "UiFixture.h"

namespace engine::ui::test {

class CanvasRegistryTest : public UiTest {
protected:
    std::vector<std::string> drawn() {
        std::vector<std::string> names;
        for (Canvas* c : compositor.canvasesInDrawOrder()) names.push_back(c->gameObject()->name());
        return names;
    }
};

// The change runs between two engine steps; roots is compared in order, so a right set in the
// wrong order fails.
struct RootsCase {
    const char* name;
    std::function<void(GameObject* a, GameObject* b, GameObject* c)> change;
    std::vector<std::string> roots;
};

// A and B are root canvases made in that order, C a canvas nested in A.
TEST_F(CanvasRegistryTest, RootCanvasesFollowEnablingActivationDestructionAndReparenting) {
    auto canvasOf = [](GameObject* go) { return go->getComponent<Canvas>(); };
    // C is listed only when no canvas sits above it. Destroying A's canvas therefore promotes C,
    // which takes A's place before B, while a disabled canvas on A still holds C back.
    const RootsCase cases[] = {
        {"unchanged", [](GameObject*, GameObject*, GameObject*) {}, {"A", "B"}},
        {"B disabled",
         [&](GameObject*, GameObject* b, GameObject*) { canvasOf(b)->setEnabled(false); },
         {"A"}},
        {"A inactive", [](GameObject* a, GameObject*, GameObject*) { a->setActive(false); }, {"B"}},
        {"A's canvas destroyed",
         [&](GameObject* a, GameObject*, GameObject*) { GameObject::destroy(canvasOf(a)); },
         {"C", "B"}},
        {"A's canvas disabled keeps C hidden",
         [&](GameObject* a, GameObject*, GameObject*) { canvasOf(a)->setEnabled(false); },
         {"B"}},
        {"A disabled then enabled again",
         [&](GameObject* a, GameObject*, GameObject*) {
             // No step comes between the two calls, and A must return to its old place before B,
             // not to the end.
             canvasOf(a)->setEnabled(false);
             canvasOf(a)->setEnabled(true);
         },
         {"A", "B"}},
        {"C moved to the top",
         [](GameObject*, GameObject*, GameObject* c) { c->transform()->setParent(nullptr); },
         {"A", "B", "C"}},
        {"B moved into C",
         [](GameObject*, GameObject* b, GameObject* c) { b->transform()->setParent(c->transform()); },
         {"A"}},
        {"B sorted first",
         [&](GameObject*, GameObject* b, GameObject*) { canvasOf(b)->setSortingOrder(-1); },
         {"B", "A"}},
        {"B's object destroyed",
         [](GameObject*, GameObject* b, GameObject*) { GameObject::destroy(b); },
         {"A"}},
    };
    for (const RootsCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* a = makeCanvas("A");
        GameObject* b = makeCanvas("B");
        GameObject* nested = makeElement("C", a, {10, 10});
        nested->addComponent<Canvas>();
        // This step settles the starting state, so the later result can be put down to the change
        // alone.
        engine.step();
        ASSERT_EQ(drawn(), (std::vector<std::string>{"A", "B"}));
        c.change(a, b, nested);
        engine.step();
        EXPECT_EQ(drawn(), c.roots);
        for (GameObject* root : engine.world().rootObjects()) GameObject::destroyImmediate(root);
        EXPECT_TRUE(drawn().empty());
    }
}

struct Idle : Behaviour {
    void update() override {}
};

// Finding, updating and drawing the UI looks at the UI's objects only, however large the scene.
TEST_F(CanvasRegistryTest, AFrameLooksOnlyAtTheObjectsOfTheUi) {
    for (int i = 0; i < 50000; ++i) GameObject::create("idle")->addComponent<Idle>();
    engine.step();
    size_t before = compositor.objectsVisited();
    for (int i = 0; i < 10; ++i) engine.step();
    EXPECT_EQ(compositor.objectsVisited(), before);

    GameObject* canvas = makeCanvas("Canvas");
    makeImage("Left", canvas, {10, 10}, {1, 0, 0, 1});
    makeImage("Right", canvas, {10, 10}, {0, 1, 0, 1});
    // The first frame after building is left out of the measurement; only the second is counted.
    engine.step();
    before = compositor.objectsVisited();
    engine.step();
    EXPECT_GT(compositor.objectsVisited(), before);
    EXPECT_LE(compositor.objectsVisited() - before, 10u);  // three objects, each updated and drawn
}

}  // namespace engine::ui::test
