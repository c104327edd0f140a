/*
 * Checks where rectangles end up for given anchors, pivots, sizes and canvas scales, and that only
 * the rectangles affected by a change are laid out again. The first tests compare world corners
 * and local rectangles with hand-computed numbers. The later ones share a fixture that keeps its
 * elements and a counting probe for each by name. They make a change, step the engine so that the
 * pending layout runs, and then look at the global layout counter, the probes or the corners.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "UiFixture.h"

namespace engine::ui::test {

class CanvasLayoutTest : public UiTest {
protected:
    static void expectCorners(RectTransform* rt, Vec2 bottomLeft, Vec2 topRight) {
        // Corner 0 is the bottom left and corner 2 the top right. Those two settle the whole
        // rectangle only because nothing in these tests is rotated.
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

    // At scale 2 the 200 x 100 pixel screen is 100 x 50 units. The pivot sits 5 units in from the
    // top right, at pixel (190, 90), and 40 x 20 units reach back 80 x 40 pixels to (110, 50).
    RectTransform* corner = makeElement("Corner", canvasGo, {40, 20}, {-5, -5})->rectTransform();
    corner->setAnchorMin({1, 1});
    corner->setAnchorMax({1, 1});
    corner->setPivot({1, 1});
    // Between spread anchors the size is a difference from the parent's: 100 - 20 = 80 units wide,
    // leaving 10 units, or 20 pixels, on each side.
    RectTransform* stretch = makeElement("Stretch", canvasGo, {-20, -20})->rectTransform();
    stretch->setAnchorMin({0, 0});
    stretch->setAnchorMax({1, 1});
    RectTransform* centre = makeElement("Centre", canvasGo, {10, 10})->rectTransform();
    // Below the stretched element: anchored to its bottom-left corner.
    RectTransform* inner = makeElement("Inner", stretch->gameObject(), {4, 4}, {2, 2})->rectTransform();
    // The pivot is in the middle, so an offset of 2 and a size of 4 span 0 to 4 units from the
    // parent's corner, which is pixels 20 to 28.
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
    // Screen y runs down while world y runs up, so the pivot's world height of 90 becomes 100 - 90
    // = 10.
    EXPECT_NEAR(p.x, 190, 1e-3f);
    EXPECT_NEAR(p.y, 10, 1e-3f);

    // The canvas becomes 200 x 150 units. The corner element keeps its distance from the top
    // right, the stretched one grows, and the inner one stays put because its parent's bottom-left
    // corner has not moved.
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
    // No step has run yet, so the rectangle must already be right when the setters return.
    EXPECT_EQ(stretch->rect(), (Rect{-100, -50, 200, 100}));
    canvasGo->getComponent<Canvas>()->setScaleFactor(4);  // relays out at once
    EXPECT_EQ(stretch->rect(), (Rect{-25, -12.5f, 50, 25}));
    canvasGo->getComponent<Canvas>()->setScaleFactor(0);  // refused
    EXPECT_EQ(canvasGo->getComponent<Canvas>()->scaleFactor(), 4.0f);
}

// Counts what its object hears of its rectangle.
class DimensionProbe : public Behaviour {
public:
    int heard = 0;

protected:
    void onRectTransformDimensionsChange() override { ++heard; }
};

// A canvas with two panels: A stretches its two children, B holds one of fixed size.
class RetainedLayoutTest : public CanvasLayoutTest {
protected:
    RetainedLayoutTest() {
        canvas = makeCanvas("Canvas");
        for (const char* name : {"A", "B"}) {
            elements[name] = makeElement(name, canvas, {80, 40}, {name[0] == 'A' ? -50.0f : 50.0f, 0});
        }
        for (const char* name : {"A1", "A2"}) {
            // Needs the panels from the loop above: looking up a missing name in the map would
            // insert a null object.
            RectTransform* rt = makeElement(name, elements["A"], {-10, -10})->rectTransform();
            rt->setAnchorMin({0, 0});
            rt->setAnchorMax({1, 1});
            elements[name] = rt->gameObject();
        }
        elements["B1"] = makeElement("B1", elements["B"], {10, 10}, {5, 5});
        // The tests compare the counts with absolute numbers, B's with 0, so no rectangle may
        // change between adding the probes and the start of a test.
        for (auto& [name, go] : elements) probes[name] = go->addComponent<DimensionProbe>();
        engine.step();
    }

    // Copies the corners out, so a snapshot stays as it was when a later layout moves the
    // elements.
    std::map<std::string, std::vector<Vec3>> corners() const {
        std::map<std::string, std::vector<Vec3>> out;
        for (const auto& [name, go] : elements) {
            auto c = go->rectTransform()->worldCorners();
            out[name] = {c.begin(), c.end()};
        }
        return out;
    }
    std::map<std::string, int> heard() const {
        std::map<std::string, int> out;
        for (const auto& [name, probe] : probes) out[name] = probe->heard;
        return out;
    }

    GameObject* canvas = nullptr;
    std::map<std::string, GameObject*> elements;
    std::map<std::string, DimensionProbe*> probes;
};

TEST_F(RetainedLayoutTest, AStillUiIsNotLaidOutAgain) {
    // The counter is shared by all rectangles and not reset here, so only differences from this
    // value mean anything.
    uint64_t before = RectTransform::layoutCount();
    for (int i = 0; i < 100; ++i) engine.step();
    EXPECT_EQ(RectTransform::layoutCount(), before);
}

TEST_F(RetainedLayoutTest, ASizeChangeLaysOutThatSubtreeOnlyAndItsBehavioursHearIt) {
    uint64_t before = RectTransform::layoutCount();
    elements["A"]->rectTransform()->setSizeDelta({100, 60});
    engine.step();
    EXPECT_EQ(RectTransform::layoutCount() - before, 3u);  // A, then its two children
    EXPECT_EQ(heard(), (std::map<std::string, int>{{"A", 1}, {"A1", 1}, {"A2", 1}, {"B", 0}, {"B1", 0}}));
    // A1 is 10 units smaller than its parent each way: 100 x 60 gives 90 x 50, centred on its
    // pivot.
    EXPECT_EQ(elements["A1"]->rectTransform()->rect(), (Rect{-45, -25, 90, 50}));
    // A second step with nothing new must add no layouts, which shows that the first one cleared
    // its marks.
    engine.step();
    EXPECT_EQ(RectTransform::layoutCount() - before, 3u);
}

struct LayoutChange {
    const char* name;
    // Gets the engine as well, because some changes alter the screen or need frames between their
    // own steps.
    std::function<void(Engine&, GameObject* canvas, std::map<std::string, GameObject*>&)> apply;
};

// Whatever changed, laying out only what was marked ends where laying out everything would.
TEST_F(RetainedLayoutTest, LayingOutWhatChangedAgreesWithLayingOutEverything) {
    using Elements = std::map<std::string, GameObject*>;
    // The cases run in this order on one fixture with nothing undone, so each starts from what the
    // previous ones left. By "canvas scale", for instance, A1 is already under B and A2 under B1.
    // Inserting or reordering a case changes the starting point of those after it.
    const LayoutChange cases[] = {
        {"nothing", [](Engine&, GameObject*, Elements&) {}},
        {"parent resized",
         [](Engine&, GameObject*, Elements& e) {
             e["A"]->rectTransform()->setSizeDelta({20, 90});
         }},
        {"parent anchors",
         [](Engine&, GameObject*, Elements& e) {
             e["A"]->rectTransform()->setAnchorMin({0, 0});
             e["A"]->rectTransform()->setAnchorMax({0.5f, 1});
         }},
        {"parent pivot",
         [](Engine&, GameObject*, Elements& e) {
             e["A"]->rectTransform()->setPivot({0, 1});
         }},
        {"child moved to another parent",
         [](Engine&, GameObject*, Elements& e) { e["A1"]->transform()->setParent(e["B"]->transform()); }},
        {"child moved keeping its local values",
         [](Engine&, GameObject*, Elements& e) {
             e["A2"]->transform()->setParent(e["B1"]->transform(), false);
         }},
        {"resized while inactive, then activated",
         [](Engine& engine, GameObject*, Elements& e) {
             // The resize happens while A is inactive, with a frame on both sides of it. The need
             // for layout must outlast those frames and still be met once A is active again.
             e["A"]->setActive(false);
             engine.step();
             e["A"]->rectTransform()->setSizeDelta({30, 30});
             engine.step();
             e["A"]->setActive(true);
         }},
        {"canvas scale",
         [](Engine&, GameObject* c, Elements&) { c->getComponent<Canvas>()->setScaleFactor(2); }},
        {"screen size",
         [](Engine& engine, GameObject*, Elements&) { engine.screen().setResolution(320, 240); }},
        {"canvas disabled, resized and enabled",
         [](Engine& engine, GameObject* c, Elements& e) {
             // The same question for a disabled canvas: B changes size and a frame passes before
             // the canvas is back.
             c->getComponent<Canvas>()->setEnabled(false);
             e["B"]->rectTransform()->setSizeWithCurrentAnchors({10, 70});
             engine.step();
             c->getComponent<Canvas>()->setEnabled(true);
         }},
    };
    for (const LayoutChange& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(engine, canvas, elements);
        engine.step();
        // Taken before the full refresh, which would otherwise repair a rectangle that the change
        // failed to mark and hide the difference.
        auto retained = corners();
        canvas->rectTransform()->refreshLayout();
        EXPECT_EQ(corners(), retained);
    }
}

}  // namespace engine::ui::test
