/*
 * Renders small scenes and compares single pixels of the finished frame with worked-out colours.
 * Tests build canvases and images, call engine.step() to draw, then read pixels, so a change to
 * the scene shows only after another step. Canvas y grows upwards while pixel rows are counted
 * from the top. The table tests make a fresh canvas for each row and destroy it at the end,
 * because a canvas left behind would still be drawn in the next row.
 */
#include <functional>
#include <memory>

#include "UiFixture.h"
#include "engine/gfx/Sprite.h"

namespace engine::ui::test {

class CompositorTest : public UiTest {
protected:
    // Stretches an image over its parent.
    static Image* fullImage(const std::string& name, GameObject* parent, Color color) {
        // With the anchors on the parent's corners the size is added to the parent's own, so a
        // size of 0 gives exactly the parent's rectangle.
        Image* image = makeImage(name, parent, {0, 0}, color);
        image->rectTransform()->setAnchorMin({0, 0});
        image->rectTransform()->setAnchorMax({1, 1});
        return image;
    }
};

// Screen 200x100; the canvas's centre is pixel (100, 50).
TEST_F(CompositorTest, BlendsTranslucentImagesOverEarlierSiblings) {
    compositor.setClearColor(Color::black());
    GameObject* canvas = makeCanvas("Canvas");
    makeImage("Blue", canvas, {100, 50}, {0, 0, 1, 1});            // x 50..150, rows 25..75
    makeImage("Red", canvas, {40, 20}, {1, 0, 0, 0.5f}, {40, 0});  // x 120..160, rows 40..60
    engine.step();

    // The probes sit on both sides of an edge, so a shift of one pixel fails: column 49 is outside
    // and 50 inside, row 74 is inside and 75 outside.
    EXPECT_EQ(pixel(0, 0), black32);
    EXPECT_EQ(pixel(49, 30), black32);
    EXPECT_EQ(pixel(50, 30), blue32);
    EXPECT_EQ(pixel(149, 25), blue32);
    EXPECT_EQ(pixel(149, 24), black32);
    EXPECT_EQ(pixel(100, 74), blue32);
    EXPECT_EQ(pixel(100, 75), black32);
    // Alpha 0.5 gives 0.5 * 255 = 127.5 for red and leaves the same of the blue, so the comparison
    // has to allow for rounding.
    EXPECT_TRUE(blendedNear(pixel(130, 50), Color32{128, 0, 128, 255}));  // half red over blue
    EXPECT_TRUE(
        blendedNear(pixel(155, 50), Color32{128, 0, 0, 255}));  // half red over the black clear colour
    EXPECT_EQ(pixel(160, 50), black32);
    EXPECT_EQ(pixel(130, 39), blue32);

    canvas->transform()->child(1)->setAsFirstSibling();  // red now drawn first, under the blue
    engine.step();
    // The opaque blue now covers red where they overlap; column 155 lies beyond blue's right edge
    // at 150, so red still shows there.
    EXPECT_EQ(pixel(130, 50), blue32);
    EXPECT_TRUE(blendedNear(pixel(155, 50), Color32{128, 0, 0, 255}));
}

TEST_F(CompositorTest, DrawsDepthFirstWithChildrenAfterTheirParent) {
    GameObject* canvas = makeCanvas("Canvas");
    Image* a = fullImage("A", canvas, {0, 0, 1, 1});
    makeImage("A1", a->gameObject(), {40, 40}, {1, 0, 0, 1});  // x 80..120
    makeImage("B", canvas, {40, 40}, {0, 1, 0, 1}, {20, 0});   // x 100..140, after A's subtree
    engine.step();
    EXPECT_EQ(pixel(10, 50), blue32);
    EXPECT_EQ(pixel(90, 50), red32);
    // Column 110 lies in both A1 and B. Drawing level by level (A, B, A1) would make it red; depth
    // first (A, A1, B) makes it green.
    EXPECT_EQ(pixel(110, 50), green32);
    EXPECT_EQ(pixel(130, 50), green32);
}

TEST_F(CompositorTest, MapsSpriteRowsTopDownAndSamplesBilinearly) {
    auto texture = std::make_shared<Texture>(
        2, 2, std::vector<Color32>{red32, green32, blue32, {255, 255, 255, 255}}, "quad");
    GameObject* canvas = makeCanvas("Canvas");
    Image* image = makeImage("Image", canvas, {100, 100}, Color::white());  // x 50..150, rows 0..100
    image->setSprite(std::make_shared<Sprite>(texture));
    engine.step();
    // Two texels over 100 pixels put the texel centres 25 pixels in from the edges. These probes
    // lie nearer the corners than that, so they take one texel's colour with no mixing.
    EXPECT_EQ(pixel(51, 1), red32);
    EXPECT_EQ(pixel(148, 1), green32);
    EXPECT_EQ(pixel(51, 98), blue32);
    EXPECT_EQ(pixel(148, 98), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(pixel(49, 50), black32);
    Color32 middle = pixel(99, 49);  // about equal parts of all four texels
    // Each channel is 255 in two of the four texels and 0 in the others, so equal parts give about
    // 127. Picking the nearest texel would give 0 or 255 and fail.
    for (uint8_t channel : {middle.r, middle.g, middle.b}) {
        EXPECT_GT(channel, 100);
        EXPECT_LT(channel, 160);
    }

    image->setColor({1, 1, 1, 0.5f});  // the colour tints the sprite
    engine.step();
    EXPECT_TRUE(blendedNear(pixel(51, 1), Color32{128, 0, 0, 255}));
}

// expectedPixels holds x, y, width and height in screen pixels, with y counted down from the top
// row.
struct ScaledCase {
    const char* name;
    std::function<Image*(GameObject* canvas)> build;
    Rect expectedPixels;  // half-open
};

TEST_F(CompositorTest, AppliesTheWholeTransformChain) {
    const Color red{1, 0, 0, 1};
    const ScaledCase cases[] = {
        {"parent scaled 2",
         [&](GameObject* canvas) {
             // The holder's scale doubles the 20 x 20 image to 40 x 40 about the screen's centre:
             // x 80..120, rows 30..70.
             GameObject* holder = makeElement("Holder", canvas, {10, 10});
             holder->transform()->setLocalScale({2, 2, 1});
             return makeImage("Image", holder, {20, 20}, red);
         },
         {80, 30, 40, 40}},
        {"scaled 1.5 about a bottom-left pivot",
         [&](GameObject* canvas) {
             // The anchored position places the pivot, here the bottom-left corner, at pixel (50,
             // 75). The scaled size is 60 x 30 and grows right and up from there: x 50..110, rows
             // 45..75.
             Image* image = makeImage("Image", canvas, {40, 20}, red, {-50, -25});
             image->rectTransform()->setPivot({0, 0});
             image->transform()->setLocalScale({1.5f, 1.5f, 1});
             return image;
         },
         {50, 45, 60, 30}},
        {"scaled 1.05 about its centre",
         [&](GameObject* canvas) {
             // 80 * 1.05 = 84 and 40 * 1.05 = 42, so the edges still fall on whole pixels: x
             // 58..142, rows 29..71.
             Image* image = makeImage("Image", canvas, {80, 40}, red);
             image->transform()->setLocalScale({1.05f, 1.05f, 1});
             return image;
         },
         {58, 29, 84, 42}},
        {"turned a quarter",
         [&](GameObject* canvas) {
             // A quarter turn swaps the sides, so 40 x 20 covers x 90..110, rows 30..70.
             Image* image = makeImage("Image", canvas, {40, 20}, red);
             image->transform()->setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
             return image;
         },
         {90, 30, 20, 40}},
        {"canvas scale factor 2",
         [&](GameObject* canvas) {
             // The factor scales the offset as well as the size: -10 becomes -20 and 10 becomes
             // 20, so the image is centred on column 80 and covers x 70..90.
             canvas->getComponent<Canvas>()->setScaleFactor(2);
             return makeImage("Image", canvas, {10, 10}, red, {-10, 0});
         },
         {70, 40, 20, 20}},
    };
    for (const ScaledCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* canvas = makeCanvas("Canvas");
        c.build(canvas);
        engine.step();
        // Comparing the whole screen catches stray pixels as well as missing ones. Pixels are
        // tested at their centres (+0.5), which keeps them off the whole-number edges of the
        // expected rectangle.
        int covered = 0, wrong = 0;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                bool inside = c.expectedPixels.contains({x + 0.5f, y + 0.5f});
                bool drawn = pixel(x, y) == red32;
                covered += drawn;
                wrong += inside != drawn;
            }
        }
        EXPECT_EQ(wrong, 0) << covered << " pixels drawn";
        GameObject::destroyImmediate(canvas);
    }
}

TEST_F(CompositorTest, DrawsCanvasesBySortingOrderThenInHierarchyOrder) {
    GameObject* first = makeCanvas("First", 1);
    fullImage("Red", first, {1, 0, 0, 1});
    GameObject* second = makeCanvas("Second", 0);
    fullImage("Green", second, {0, 1, 0, 1});
    engine.step();
    // The higher sorting order puts First on top although it was made earlier.
    EXPECT_EQ(pixel(100, 50), red32);

    first->getComponent<Canvas>()->setSortingOrder(-1);
    engine.step();
    EXPECT_EQ(pixel(100, 50), green32);

    first->getComponent<Canvas>()->setSortingOrder(0);  // equal: the later canvas lands on top
    engine.step();
    EXPECT_EQ(pixel(100, 50), green32);
    auto order = compositor.canvasesInDrawOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->gameObject(), first);
}

// hide gets the canvas and an image that lies two levels below it, under a group object.
struct HiddenCase {
    const char* name;
    std::function<void(GameObject* canvas, Image* image)> hide;
};

TEST_F(CompositorTest, SkipsWhatIsInactiveDisabledOrDestroyed) {
    const HiddenCase cases[] = {
        {"object inactive", [](GameObject*, Image* image) { image->gameObject()->setActive(false); }},
        {"parent inactive",
         [](GameObject*, Image* image) { image->transform()->parent()->gameObject()->setActive(false); }},
        {"image disabled", [](GameObject*, Image* image) { image->setEnabled(false); }},
        {"canvas disabled",
         [](GameObject* canvas, Image*) { canvas->getComponent<Canvas>()->setEnabled(false); }},
        {"canvas inactive", [](GameObject* canvas, Image*) { canvas->setActive(false); }},
        {"nested canvas disabled",
         [](GameObject*, Image* image) {
             // The outer canvas stays enabled; a disabled canvas on the group between them is
             // enough to hide the image.
             image->transform()->parent()->gameObject()->addComponent<Canvas>()->setEnabled(false);
         }},
        {"object destroyed this frame",
         [](GameObject*, Image* image) { GameObject::destroy(image->gameObject()); }},
        {"image destroyed this frame", [](GameObject*, Image* image) { GameObject::destroy(image); }},
        {"fully transparent",
         [](GameObject*, Image* image) {
             image->setColor({1, 0, 0, 0});
         }},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* canvas = makeCanvas("Canvas");
        GameObject* group = makeElement("Group", canvas, {200, 100});
        Image* image = fullImage("Image", group, {1, 0, 0, 1});
        engine.step();
        // Seeing red first proves the image was drawn, so the black afterwards comes from hide.
        ASSERT_EQ(pixel(100, 50), red32);
        c.hide(canvas, image);
        engine.step();
        EXPECT_EQ(pixel(100, 50), black32);
        GameObject::destroyImmediate(canvas);
    }
}

TEST_F(CompositorTest, PreservesTheSpriteAspectPlacedByThePivot) {
    auto wide = std::make_shared<Sprite>(std::make_shared<Texture>(2, 1, std::vector<Color32>{red32, red32}));
    GameObject* canvas = makeCanvas("Canvas");
    Image* image = makeImage("Image", canvas, {100, 100}, Color::white());  // x 50..150, rows 0..100
    image->setSprite(wide);
    image->setPreserveAspect(true);
    engine.step();
    // A 2:1 sprite in a 100 x 100 rectangle shrinks to 100 x 50. The pivot's height of 0.5 centres
    // it, leaving 25 empty rows above and below: rows 25..75.
    EXPECT_EQ(pixel(100, 24), black32);
    EXPECT_EQ(pixel(100, 25), red32);
    EXPECT_EQ(pixel(100, 74), red32);
    EXPECT_EQ(pixel(100, 75), black32);

    image->rectTransform()->setPivot({0.5f, 1});  // same rectangle, fitted to its top
    // The pivot is now on the top edge, so it moves up by 50 to keep the rectangle at rows 0..100.
    // The fitted sprite then takes rows 0..50.
    image->rectTransform()->setAnchoredPosition({0, 50});
    engine.step();
    EXPECT_EQ(pixel(100, 0), red32);
    EXPECT_EQ(pixel(100, 49), red32);
    EXPECT_EQ(pixel(100, 50), black32);

    image->setPreserveAspect(false);
    engine.step();
    EXPECT_EQ(pixel(100, 99), red32);
}

TEST_F(CompositorTest, FollowsTheScreenSizeAndClearColour) {
    compositor.setClearColor(Color::white());
    engine.screen().setResolution(64, 32);
    engine.step();
    EXPECT_EQ(device.frameWidth(), 64);
    EXPECT_EQ(device.frameHeight(), 32);
    EXPECT_EQ(pixel(63, 31), (Color32{255, 255, 255, 255}));

    std::vector<std::string> errors;
    engine.log().subscribe([&](const std::string& m, const std::string&, LogType type) {
        if (type == LogType::Error) errors.push_back(m);
    });
    // A width of 0 cannot be drawn: the device keeps its last frame, 64 wide, and two steps log a
    // single error that names the size.
    engine.screen().setResolution(0, 32);
    engine.step();
    engine.step();
    ASSERT_EQ(errors.size(), 1u);  // said once, not every frame
    EXPECT_NE(errors[0].find("0x32"), std::string::npos);
    EXPECT_EQ(device.frameWidth(), 64);
}

}  // namespace engine::ui::test
