#include "UiFixture.h"

namespace engine::ui::test {

class CanvasLayoutTest : public UiTest {
protected:
    static void expectCorners(RectTransform* rt, Vec2 bottomLeft, Vec2 topRight) {
        auto c = rt->worldCorners();
        EXPECT_NEAR(c[0].x, bottomLeft.x, 1e-3f) << rt->gameObject()->name();
        EXPECT_NEAR(c[0].y, bottomLeft.y, 1e-3f) << rt->gameObject()->name();
        EXPECT_NEAR(c[2].x, topRight.x, 1e-3f) << rt->gameObject()->name();
        EXPECT_NEAR(c[2].y, topRight.y, 1e-3f) << rt->gameObject()->name();
    }
};

// A root canvas's world space is the screen in pixels, y up; with a scale factor of 2, canvas
// units are two pixels and offsets from the anchors double on screen.
TEST_F(CanvasLayoutTest, AnchoredChildrenFollowTheScreen) {
    GameObject* canvasGo = makeCanvas("Canvas");
    auto* canvas = canvasGo->getComponent<Canvas>();
    canvas->setScaleFactor(2);

    RectTransform* corner = makeElement("Corner", canvasGo, {40, 20}, {-5, -5})->rectTransform();
    corner->setAnchorMin({1, 1});
    corner->setAnchorMax({1, 1});
    corner->setPivot({1, 1});
    RectTransform* stretch = makeElement("Stretch", canvasGo, {-20, -20})->rectTransform();
    stretch->setAnchorMin({0, 0});
    stretch->setAnchorMax({1, 1});
    RectTransform* centre = makeElement("Centre", canvasGo, {10, 10})->rectTransform();
    // Below the stretched element: anchored to its bottom-left corner.
    RectTransform* inner = makeElement("Inner", stretch->gameObject(), {4, 4}, {2, 2})->rectTransform();
    inner->setAnchorMin({0, 0});
    inner->setAnchorMax({0, 0});

    engine.step();
    EXPECT_EQ(canvas->rectTransform()->rect(), (Rect{-50, -25, 100, 50}));
    expectCorners(corner, {110, 50}, {190, 90});
    expectCorners(stretch, {20, 20}, {180, 80});
    expectCorners(centre, {90, 40}, {110, 60});
    expectCorners(inner, {20, 20}, {28, 28});
    // The pixel frame agrees: the corner's pivot is 10 pixels from the top-right of the screen.
    Vec2 p = canvas->localToScreen(*corner).apply({0, 0});
    EXPECT_NEAR(p.x, 190, 1e-3f);
    EXPECT_NEAR(p.y, 10, 1e-3f);

    engine.screen().setResolution(400, 300);
    engine.step();
    EXPECT_EQ(device.frameWidth(), 400);
    expectCorners(corner, {310, 250}, {390, 290});
    expectCorners(stretch, {20, 20}, {380, 280});
    expectCorners(centre, {190, 140}, {210, 160});
    expectCorners(inner, {20, 20}, {28, 28});
}

TEST_F(CanvasLayoutTest, ACanvasIsSizedAsSoonAsItIsCreated) {
    GameObject* canvasGo = makeCanvas("Canvas");
    RectTransform* stretch = makeElement("Stretch", canvasGo, {0, 0})->rectTransform();
    stretch->setAnchorMin({0, 0});
    stretch->setAnchorMax({1, 1});
    EXPECT_EQ(stretch->rect(), (Rect{-100, -50, 200, 100}));
    canvasGo->getComponent<Canvas>()->setScaleFactor(4);  // relays out at once
    EXPECT_EQ(stretch->rect(), (Rect{-25, -12.5f, 50, 25}));
    canvasGo->getComponent<Canvas>()->setScaleFactor(0);  // refused
    EXPECT_EQ(canvasGo->getComponent<Canvas>()->scaleFactor(), 4.0f);
}

}  // namespace engine::ui::test
