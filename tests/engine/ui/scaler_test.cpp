/*
 * Checks how a canvas's scale factor is derived from the screen size. The first test calls the
 * scale calculation directly with a table of screens and modes; the others put a CanvasScaler
 * beside a Canvas and read the factor and rectangle that result. Setters act at once, while a new
 * screen resolution is picked up by the next engine step.
 */
#include "UiFixture.h"
#include "engine/ui/CanvasScaler.h"

namespace engine::ui::test {

using Match = CanvasScaler::ScreenMatchMode;

struct ScaleCase {
    Vec2 screen;
    Match mode;
    float match;
    float expected;
};

TEST(CanvasScalerFactor, FollowsTheReferenceResolutionLogarithmically) {
    const Vec2 reference{1792, 1008};
    // For a 2800 x 1080 screen the width ratio is 2800 / 1792 = 1.5625 and the height ratio 1080 /
    // 1008 = 1.071429. Match 0 takes the first, 1 the second, and 0.5 the square root of their
    // product, 1.293873. Expand takes the smaller ratio, Shrink the larger.
    const ScaleCase cases[] = {
        {{1920, 1080}, Match::MatchWidthOrHeight, 0, 1.071429f},  // 16:9 like the reference: both agree
        {{1920, 1080}, Match::MatchWidthOrHeight, 1, 1.071429f},
        {{2800, 1080}, Match::MatchWidthOrHeight, 0, 1.5625f},
        {{2800, 1080}, Match::MatchWidthOrHeight, 1, 1.071429f},
        {{2800, 1080}, Match::MatchWidthOrHeight, 0.5f, 1.293873f},  // geometric, not arithmetic, mean
        {{1024, 768}, Match::MatchWidthOrHeight, 0, 0.571429f},
        {{1024, 768}, Match::MatchWidthOrHeight, 1, 0.761905f},
        {{1024, 768}, Match::MatchWidthOrHeight, 0.5f, 0.659829f},
        {{3584, 504}, Match::MatchWidthOrHeight, 0.5f, 1.0f},  // twice as wide, half as high
        {{2800, 1080}, Match::Expand, 0, 1.071429f},
        {{2800, 1080}, Match::Shrink, 0, 1.5625f},
        {{2800, 1080}, Match::MatchWidthOrHeight, 7, 1.071429f},  // match clamps to 1
        {{0, 1080}, Match::MatchWidthOrHeight, 0, 1.0f},          // minimised window
    };
    for (const ScaleCase& c : cases) {
        EXPECT_NEAR(CanvasScaler::scaleForScreen(c.screen, reference, c.mode, c.match), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " mode " << static_cast<int>(c.mode) << " match "
            << c.match;
    }
    // A reference without width has no usable ratio, so the factor falls back to 1, as it does for
    // a screen without width.
    EXPECT_EQ(CanvasScaler::scaleForScreen({1920, 1080}, {0, 1008}, Match::MatchWidthOrHeight, 0), 1.0f);
}

class CanvasScalerTest : public UiTest {};

TEST_F(CanvasScalerTest, SetsTheCanvasFactorAtOnceAndFollowsTheScreen) {
    engine.screen().setResolution(2800, 1080);
    GameObject* go = makeCanvas("Canvas");
    auto* canvas = go->getComponent<Canvas>();
    auto* scaler = go->addComponent<CanvasScaler>();
    scaler->setUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->setReferenceResolution({1792, 1008});
    scaler->setMatchWidthOrHeight(0);
    EXPECT_NEAR(canvas->scaleFactor(), 1.5625f, 1e-5f);  // without waiting for a frame
    scaler->setMatchWidthOrHeight(1);
    EXPECT_NEAR(canvas->scaleFactor(), 1.071429f, 1e-5f);
    // The canvas measures the screen divided by the factor: matched on height, 1080 / 1.071429
    // gives back the reference height of 1008, and the width follows from the screen's shape.
    Rect r = canvas->rectTransform()->rect();
    EXPECT_NEAR(r.width, 2800 / 1.071429f, 0.01f);
    EXPECT_NEAR(r.height, 1008, 0.01f);

    engine.screen().setResolution(1024, 768);
    engine.step();
    // Now 768 / 1008 = 0.761905, so the height stays 1008 units and the width becomes 1344.
    EXPECT_NEAR(canvas->scaleFactor(), 0.761905f, 1e-5f);
    EXPECT_NEAR(canvas->rectTransform()->rect().height, 1008, 0.01f);
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 1024 / 0.761905f, 0.01f);

    scaler->setUiScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
    scaler->setScaleFactor(2);
    EXPECT_EQ(canvas->scaleFactor(), 2.0f);
    scaler->setScaleFactor(-1);  // refused
    EXPECT_EQ(scaler->scaleFactor(), 2.0f);

    // Disabling the scaler puts the canvas back to a factor of 1, where one unit is one pixel.
    scaler->setEnabled(false);
    EXPECT_EQ(canvas->scaleFactor(), 1.0f);
    EXPECT_EQ(canvas->rectTransform()->rect().width, 1024.0f);
}

TEST_F(CanvasScalerTest, ScalesOnlyARootCanvas) {
    GameObject* root = makeCanvas("Root");
    GameObject* inner = GameObject::createUI("Inner", root->transform());
    auto* nested = inner->addComponent<Canvas>();
    auto* scaler = inner->addComponent<CanvasScaler>();
    // Neither canvas may take up this 3: the nested one is not a root, and its scaler must not
    // reach up to the root either.
    scaler->setScaleFactor(3);
    engine.step();
    EXPECT_EQ(nested->scaleFactor(), 1.0f);
    EXPECT_EQ(root->getComponent<Canvas>()->scaleFactor(), 1.0f);
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), root->getComponent<Canvas>());
}

}  // namespace engine::ui::test
