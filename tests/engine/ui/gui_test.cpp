/*
 * Draws labels and buttons from callbacks that run while the engine steps, then checks the
 * finished frame's pixels and the frames in which clicks arrive. A test hands onGui a lambda, sets
 * up pointer input, steps the engine and reads back what was drawn or what the lambda recorded.
 * The lambdas capture the test's locals by reference, so the engine must not step again once those
 * locals are gone.
 */
#include "engine/ui/Gui.h"

#include <vector>

#include "UiFixture.h"

namespace engine::ui::test {

class GuiTest : public UiTest {
protected:
    void onGui(std::function<void()> fn) {
        GameObject::create("Probe")->addComponent<GuiProbe>(std::move(fn));
    }

    // Pixels inside and outside `r` that differ from `background`.
    std::pair<int, int> changedPixels(const Rect& r, Color32 background) {
        // Tests each pixel at its centre, half a pixel in, so a pixel on the rectangle's border
        // falls clearly on one side. The comparison with the background is exact, so even a faint
        // blended edge counts.
        int inside = 0, outside = 0;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                if (pixel(x, y) == background) continue;
                (r.contains({x + 0.5f, y + 0.5f}) ? inside : outside) += 1;
            }
        }
        return {inside, outside};
    }
};

TEST_F(GuiTest, ALabelDrawsOverTheCanvasesInsideItsRectangle) {
    GameObject* canvas = makeCanvas("Canvas", 100);
    Image* white = makeImage("White", canvas, {0, 0}, Color::white());
    // With a size of zero and anchors spanning the parent, the image fills the canvas, which is
    // why white is the background colour counted against below.
    white->rectTransform()->setAnchorMin({0, 0});
    white->rectTransform()->setAnchorMax({1, 1});
    const Rect box{10, 10, 60, 20};
    onGui([&] { Gui::label(box, "WWWWWWWWWW", GuiStyle{32, Color::black()}); });  // wider than the box
    engine.step();
    auto [inside, outside] = changedPixels(box, {255, 255, 255, 255});
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(UiCompositor::current(), nullptr);  // only during the pass
}

TEST_F(GuiTest, ALabelIsPlacedByItsAlignment) {
    const Rect box{0, 0, 200, 100};
    onGui([&] { Gui::label(box, "I", GuiStyle{20, Color::white(), TextAnchor::MiddleCenter}); });
    engine.step();
    // The bounds start inverted, so the first drawn pixel sets all four. If nothing is drawn x1
    // stays -1, which the assertion catches before the midpoints are used.
    int x0 = screenWidth, x1 = -1, y0 = screenHeight, y1 = -1;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (pixel(x, y) == black32) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    ASSERT_GE(x1, 0) << "nothing drawn";
    EXPECT_NEAR((x0 + x1) / 2.0, 100, 4);
    EXPECT_NEAR((y0 + y1) / 2.0, 50, 6);
}

TEST_F(GuiTest, ALabelWrapsBetweenWordsUnlessToldNotTo) {
    // At 32 pixels "FPS: 30" is wider than 100 pixels: wrapped, "30" goes to a second line.
    const Rect box{0, 0, 100, 100};
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapped" : "one line");
        GameObject* probe = GameObject::create("Probe");
        probe->addComponent<GuiProbe>([&] {
            Gui::label(box, "FPS: 30", GuiStyle{32, Color::white(), {}, wrap});
        });
        engine.step();
        // The region covers y 40 to 100, below the first line of text. Wrapped, the "30" leaves
        // pixels there; on one line it runs past the right edge instead and the region stays
        // black.
        auto [secondLine, below] = changedPixels({0, 40, 100, 60}, black32);
        EXPECT_EQ(secondLine > 20, wrap);
        GameObject::destroy(probe);
        // The step lets the destroyed probe go, so its label cannot show up in the next round's
        // frame.
        engine.step();
    }
}

TEST_F(GuiTest, OutsideTheGuiPassNothingHappens) {
    engine.step();
    Gui::label({0, 0, 100, 100}, "x");
    EXPECT_FALSE(Gui::button({0, 0, 100, 100}, "x"));
    // An empty rectangle contains no pixel, so the second count covers the whole screen.
    EXPECT_EQ(changedPixels({0, 0, 0, 0}, black32), (std::pair<int, int>{0, 0}));
}

struct ClickCase {
    const char* name;
    Vec2 press, release;
    bool sameFrame;
    bool clicked;
};

TEST_F(GuiTest, AButtonClicksWhenPressedAndReleasedOverIt) {
    const Rect r{20, 20, 60, 30};
    std::vector<int> clickFrames;
    // Says which step is running, so the list shows when a click was reported and whether it was
    // repeated.
    int frame = 0;
    onGui([&] {
        if (Gui::button(r, "OK")) clickFrames.push_back(frame);
    });
    const ClickCase cases[] = {
        {"inside, then inside", {30, 30}, {70, 45}, false, true},
        {"inside, same frame", {30, 30}, {30, 30}, true, true},
        {"outside, then inside", {150, 80}, {30, 30}, false, false},
        {"inside, then outside", {30, 30}, {80, 30}, false, false},  // the right edge is outside
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        clickFrames.clear();
        engine.input().setPointer(c.press);
        engine.input().pressMouse(0);
        // With sameFrame, press and release both reach the engine before a single step, and frame
        // 1 never runs. The pointer then stays at the press position.
        if (!c.sameFrame) {
            frame = 1;
            engine.step();
            engine.input().setPointer(c.release);
        }
        engine.input().releaseMouse(0);
        frame = 2;
        engine.step();
        frame = 3;
        engine.step();
        EXPECT_EQ(clickFrames, c.clicked ? std::vector<int>{2} : std::vector<int>{});
    }
}

TEST_F(GuiTest, OverlappingButtonsGiveTheClickToTheFirstCalled) {
    int first = 0, second = 0, other = 0;
    onGui([&] {
        first += Gui::button({0, 0, 100, 100}, "first");
        second += Gui::button({50, 0, 100, 100}, "second");
        other += Gui::button({150, 0, 50, 100}, "other");
    });
    // x 75 lies in both "first" (0 to 100) and "second" (50 to 150), but not in "other" (150 to
    // 200).
    engine.input().setPointer({75, 50});
    engine.input().pressMouse(0);
    engine.step();
    engine.input().releaseMouse(0);
    engine.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(other, 0);
    // The button's box is drawn under its caption.
    EXPECT_NE(pixel(175, 5), black32);
}

}  // namespace engine::ui::test
