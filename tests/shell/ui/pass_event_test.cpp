#include "shell/ui/PassEvent.h"

#include "tests/engine/ui/EventFixture.h"

namespace GameLib::ui {
namespace {

using namespace engine;
using namespace engine::ui;

// Lets every click through to the object below.
class PassOn : public Behaviour, public IPointerClickHandler {
public:
    void onPointerClick(PointerEventData& data) override {
        PassEvent<IPointerClickHandler>(data, &ExecuteEvents::pointerClickHandler);
    }
};

class PassEventTest : public engine::ui::test::EventTest {
protected:
    GameObject* front(Vec2 position) {
        GameObject* go = element("Front", canvas, {20, 20}, position);
        Engine::Scope scope(engine);
        go->addComponent<Image>();
        go->addComponent<PassOn>();
        return go;
    }

    std::vector<std::string> clickAt(Vec2 screen) {
        events();
        input().setPointer(screen);
        frames();
        input().pressMouse(0);
        frames();
        input().releaseMouse(0);
        frames();
        return events();
    }
};

// Front and the objects behind it, at screen (50, 50), (100, 50) and (150, 50). Only the click is
// passed on: the objects behind see no enter or press.
TEST_F(PassEventTest, TheClickReachesTheFirstObjectBelowOnly) {
    target("Back", canvas, {40, 40}, {-50, 0});
    front({-50, 0});
    // The object below has no handler: its parent, which has one, is not told.
    GameObject* parent = target("Parent", canvas, {40, 40}, {0, 0});
    element("Plain", parent, {30, 30})->addComponent<Image>();
    front({0, 0});
    // Nothing below.
    front({50, 0});

    struct Case {
        Vec2 at;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{50, 50}, {"Back click1"}},
        {{100, 50}, {}},
        {{150, 50}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clickAt(c.at), c.events) << c.at.x;
        input().setPointer({5, 5});
        frames(20);
    }
}

}  // namespace
}  // namespace GameLib::ui
