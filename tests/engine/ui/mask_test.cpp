#include <vector>

#include "UiFixture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectMask2D.h"

namespace engine::ui::test {

// A mask of 40 x 20 at the screen's centre (pixels 80..120, 40..60) over a red child of 100 x 100
// and, inside another mask that overlaps it on the right half, a green grandchild.
class RectMaskTest : public UiTest {
protected:
    RectMaskTest() {
        GameObject* canvas = makeCanvas("Canvas");
        canvas->addComponent<GraphicRaycaster>();
        GameObject::create("EventSystem")->addComponent<EventSystem>();
        GameObject* mask = makeElement("Mask", canvas, {40, 20});
        mask->addComponent<RectMask2D>();
        makeImage("Red", mask, {100, 100}, Color(1, 0, 0, 1));
        GameObject* inner = makeElement("Inner", mask, {40, 20}, {20, 0});
        inner->addComponent<RectMask2D>();
        makeImage("Green", inner, {100, 100}, Color(0, 1, 0, 1), {0, 5});
        engine.step();
    }
};

TEST_F(RectMaskTest, ClipsDrawingAndPointersToTheMask) {
    struct Case {
        int x, y;
        Color32 colour;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {85, 50, red32, {"Red"}},
        {110, 50, green32, {"Green", "Red"}},
        {119, 59, green32, {"Green", "Red"}},
        {79, 50, black32, {}},
        {125, 50, black32, {}},  // green's own rectangle, outside both masks
        {100, 39, black32, {}},
        {100, 60, black32, {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(blendedNear(pixel(c.x, c.y), c.colour)) << c.x << ", " << c.y;
        PointerEventData data;
        data.position = {static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f};
        std::vector<RaycastResult> hits;
        EventSystem::current(engine)->raycastAll(data, hits);
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.gameObject->name());
        EXPECT_EQ(names, c.hits) << c.x << ", " << c.y;
    }
}

}  // namespace engine::ui::test
