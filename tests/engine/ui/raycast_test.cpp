#include <vector>

#include "EventFixture.h"
#include "engine/gfx/Sprite.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/RaycastFilter.h"

namespace engine::ui::test {

namespace {

class RejectFilter : public Behaviour, public ICanvasRaycastFilter {
public:
    bool isRaycastLocationValid(Vec2, Camera*) const override { return false; }
};

}  // namespace

// One scene, each case in its own corner of it. Points are screen pixels (top-left origin).
class RaycastTest : public EventTest {
protected:
    void SetUp() override {
        // Two images at the same place: the later one is drawn on top.
        element("Under", canvas, {20, 20}, {-80, 30})->addComponent<Image>();
        element("Over", canvas, {20, 20}, {-80, 30})->addComponent<Image>();
        // Not a raycast target: the image behind it is hit instead.
        element("Back", canvas, {20, 20}, {-50, 30})->addComponent<Image>();
        element("Glass", canvas, {20, 20}, {-50, 30})->addComponent<Image>()->setRaycastTarget(false);
        // An inactive object and a disabled image are not drawn, so not hit.
        element("Inactive", canvas, {20, 20}, {-20, 30})->addComponent<Image>();
        GameObject::find("Inactive")->setActive(false);
        element("Disabled", canvas, {20, 20}, {10, 30})->addComponent<Image>()->setEnabled(false);
        // A filter on a parent hides its children too.
        GameObject* hidden = element("Hidden", canvas, {20, 20}, {40, 30});
        hidden->addComponent<RejectFilter>();
        element("HiddenChild", hidden, {20, 20})->addComponent<Image>();
        // A child is drawn after its parent: on top of it.
        GameObject* parent = element("Parent", canvas, {30, 30}, {80, 30});
        parent->addComponent<Image>();
        element("Child", parent, {10, 10})->addComponent<Image>();
        // A canvas with a higher sorting order covers this one, though made later or earlier.
        element("Covered", canvas, {20, 20}, {-80, -30})->addComponent<Image>();
        GameObject* top = makeCanvas("TopCanvas", 1);
        element("Cover", top, {20, 20}, {-80, -30})->addComponent<Image>();
        // A disabled nested canvas hides its graphics; an enabled one's raycaster finds them.
        GameObject* off = element("OffCanvas", canvas, {20, 20}, {-50, -30});
        off->addComponent<Canvas>()->setEnabled(false);
        off->addComponent<GraphicRaycaster>();
        element("InOff", off, {20, 20})->addComponent<Image>();
        GameObject* on = element("OnCanvas", canvas, {20, 20}, {-20, -30});
        on->addComponent<Canvas>();
        on->addComponent<GraphicRaycaster>();
        element("InOn", on, {20, 20})->addComponent<Image>();
        // Turned away from the screen: missed while reversed graphics are ignored.
        GameObject* mirrored = element("Mirrored", canvas, {20, 20}, {10, -30});
        mirrored->transform()->setLocalScale({-1, 1, 1});
        mirrored->addComponent<Image>();
        // Turned by 45 degrees: the corners of its bounding box are outside it.
        GameObject* turned = element("Turned", canvas, {20, 20}, {40, -30});
        turned->transform()->setLocalRotation(Quat::euler(0, 0, 45));
        turned->addComponent<Image>();
        // An alpha threshold: the sprite's left half is transparent.
        auto texture = std::make_shared<Texture>(2, 1);
        texture->setPixel(0, 0, {255, 255, 255, 0});
        texture->setPixel(1, 0, {255, 255, 255, 255});
        Image* alpha = element("Alpha", canvas, {20, 20}, {80, -30})->addComponent<Image>();
        alpha->setSprite(std::make_shared<Sprite>(texture));
        alpha->setAlphaHitTestMinimumThreshold(0.5f);
    }
};

TEST_F(RaycastTest, FindsWhatIsDrawnUnderThePointTopmostFirst) {
    struct Case {
        Vec2 point;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {{20, 20}, {"Over", "Under"}},
        {{50, 20}, {"Back"}},
        {{80, 20}, {}},
        {{110, 20}, {}},
        {{140, 20}, {}},
        {{180, 20}, {"Child", "Parent"}},
        {{188, 20}, {"Parent"}},
        {{20, 80}, {"Cover", "Covered"}},
        {{50, 80}, {}},
        {{80, 80}, {"InOn"}},
        {{110, 80}, {}},
        {{140, 80}, {"Turned"}},
        {{131, 71}, {}},  // inside the turned square's bounding box, outside the square
        {{175, 80}, {}},  // transparent half
        {{185, 80}, {"Alpha"}},
        {{100, 50}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(topmost(c.point), c.hits) << "at " << c.point.x << ", " << c.point.y;
    }
}

TEST_F(RaycastTest, OptionsChangeWhatIsHit) {
    Engine::Scope scope(engine);
    canvas->getComponent<GraphicRaycaster>()->setIgnoreReversedGraphics(false);
    EXPECT_EQ(topmost({110, 80}), std::vector<std::string>{"Mirrored"});

    GameObject::find("Glass")->getComponent<Image>()->setRaycastTarget(true);
    EXPECT_EQ(topmost({50, 20}), (std::vector<std::string>{"Glass", "Back"}));

    GameObject::find("Hidden")->getComponent<RejectFilter>()->setEnabled(false);
    EXPECT_EQ(topmost({140, 20}), std::vector<std::string>{"HiddenChild"});

    GameObject::find("TopCanvas")->getComponent<Canvas>()->setSortingOrder(-1);
    EXPECT_EQ(topmost({20, 80}), (std::vector<std::string>{"Covered", "Cover"}));

    GameObject::find("Alpha")->getComponent<Image>()->setAlphaHitTestMinimumThreshold(0);
    EXPECT_EQ(topmost({175, 80}), std::vector<std::string>{"Alpha"});
}

// Results carry their place, the canvas's order and the point; the index follows the sorted order.
TEST_F(RaycastTest, ResultsDescribeTheirHits) {
    PointerEventData data;
    data.position = {20, 80};
    std::vector<RaycastResult> hits;
    system->raycastAll(data, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].sortingOrder, 1);
    EXPECT_EQ(hits[1].sortingOrder, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(hits[i].index, i);
        EXPECT_EQ(hits[i].screenPosition, (Vec2{20, 80}));
        EXPECT_TRUE(hits[i].module);
    }
    // Canvas units are screen pixels here; the world's y grows upwards from the bottom.
    EXPECT_NEAR(hits[0].worldPosition.x, 20, 1e-3f);
    EXPECT_NEAR(hits[0].worldPosition.y, 20, 1e-3f);
}

// With a scale factor of 2 an element covers twice its size in pixels.
TEST_F(EventTest, RaycastsFollowTheCanvasScale) {
    element("Box", canvas, {10, 10}, {})->addComponent<Image>();
    Engine::Scope scope(engine);
    canvas->getComponent<Canvas>()->setScaleFactor(2);
    EXPECT_EQ(topmost({100 - 9, 50 + 9}), std::vector<std::string>{"Box"});
    EXPECT_EQ(topmost({100 + 11, 50}), std::vector<std::string>{});
}

}  // namespace engine::ui::test
