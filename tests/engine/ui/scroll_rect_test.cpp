#include <vector>

#include "EventFixture.h"
#include "engine/ui/ScrollRect.h"

namespace engine::ui::test {

// A view of 100 x 50 at the screen's centre (screen x 50..150, y 25..75) showing the top of a
// content 100 x 200 units tall, fed through the engine's input at 30 frames a second.
class ScrollRectTest : public EventTest {
protected:
    void SetUp() override {
        GameObject* view = element("View", canvas, {100, 50});
        Engine::Scope scope(engine);
        view->addComponent<Image>();
        GameObject* content = element("Content", view, {100, 200});
        RectTransform* rt = content->rectTransform();
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setPivot({0.5f, 1});
        rt->setAnchoredPosition({});
        scroll = view->addComponent<ScrollRect>();
        scroll->setContent(rt);
        scroll->onValueChanged->addListener([this](Vec2 p) { changes.push_back(p); });
        input().setPointer({5, 5});
        frames();
    }

    Vec2 contentAt() const { return scroll->content()->anchoredPosition(); }

    // Presses at `from`, moves in `steps` equal steps to `to` (one a frame), releases there.
    void drag(Vec2 from, Vec2 to, int steps) {
        input().setPointer(from);
        frames();
        input().pressMouse(0);
        frames();
        for (int i = 1; i <= steps; ++i) {
            input().setPointer(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            frames();
        }
        input().releaseMouse(0);
        frames();
    }

    ScrollRect* scroll = nullptr;
    std::vector<Vec2> changes;
};

// The drag starts once the pointer has moved the threshold (10 pixels) and follows it from there.
// Up on the screen is up in the view.
TEST_F(ScrollRectTest, SlowDragsMoveTheContentByTheMovementRule) {
    struct Case {
        const char* name;
        ScrollRect::MovementType type;
        float toY;       // screen y the pointer is dragged to from y 60
        float duringLo;  // content y at the release, between these
        float duringHi;
        float settled;  // content y two seconds later
    };
    const Case cases[] = {
        {"clamped, inside", ScrollRect::MovementType::Clamped, 20, 30, 30, 30},
        {"clamped, past the top", ScrollRect::MovementType::Clamped, 90, 0, 0, 0},
        {"unrestricted, past the top", ScrollRect::MovementType::Unrestricted, 90, -20, -20, -20},
        {"elastic, inside", ScrollRect::MovementType::Elastic, 20, 30, 30, 30},
        {"elastic, past the top", ScrollRect::MovementType::Elastic, 90, -19.9f, -0.1f, 0},
        {"elastic, past the bottom", ScrollRect::MovementType::Elastic, -190, 150.1f, 199.9f, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setMovementType(c.type);
        scroll->setInertia(false);
        scroll->content()->setAnchoredPosition({});
        frames();
        // 5 pixels a frame: slow enough, the threshold is met on the second step.
        drag({100, 60}, {100, c.toY}, static_cast<int>(std::fabs(c.toY - 60) / 5));
        EXPECT_GE(contentAt().y, c.duringLo - 1e-3f);
        EXPECT_LE(contentAt().y, c.duringHi + 1e-3f);
        frames(60);
        EXPECT_NEAR(contentAt().y, c.settled, 0.01f);
        EXPECT_EQ(contentAt().x, 0);
    }
}

// A quick flick glides on after the release, slowing down, and comes to rest; with a deceleration
// rate of 0 it stops at the release.
TEST_F(ScrollRectTest, AFlickGlidesOnAndSlowsDown) {
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    // The drag starts after the first step and follows the other three, 30 units; the glide
    // begins in the frame of the release.
    drag({100, 70}, {100, 30}, 4);
    float released = contentAt().y;
    EXPECT_GT(released, 30);
    EXPECT_GT(scroll->velocity().y, 100);
    std::vector<float> path;
    for (int i = 0; i < 90; ++i) {
        frames();
        path.push_back(contentAt().y);
    }
    EXPECT_GT(path[0], released);
    for (size_t i = 2; i < path.size(); ++i) {
        EXPECT_LE(path[i] - path[i - 1], path[i - 1] - path[i - 2] + 1e-3f) << "frame " << i;
    }
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_LE(path.back(), 150 + 1e-3f);

    scroll->content()->setAnchoredPosition({});
    scroll->setDecelerationRate(0);
    drag({100, 70}, {100, 30}, 4);
    EXPECT_NEAR(contentAt().y, 30, 1e-3f);
    frames(10);
    EXPECT_NEAR(contentAt().y, 30, 1e-3f);
}

TEST_F(ScrollRectTest, TheWheelAndTheNormalizedPositionMoveTheContent) {
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    scroll->setScrollSensitivity(10);
    input().setPointer({100, 50});
    input().scroll({0, -2});  // towards the user: further down the content
    frames();
    EXPECT_EQ(contentAt(), (Vec2{0, 20}));
    input().scroll({0, 5});
    frames();
    EXPECT_EQ(contentAt(), (Vec2{0, 0}));

    struct Case {
        float normalized;
        float contentY;
    };
    for (Case c : {Case{0, 150}, Case{1, 0}, Case{0.5f, 75}}) {
        scroll->setVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(contentAt().y, c.contentY, 1e-3f) << c.normalized;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-5f);
    }
    // Content no wider than the view.
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);
}

// The value-changed event reports the normalized position in the frame the content moved, and
// nothing while it stands still.
TEST_F(ScrollRectTest, ValueChangesAreReportedOncePerFrameOfMovement) {
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    frames(3);
    EXPECT_TRUE(changes.empty());
    scroll->content()->setAnchoredPosition({0, 75});
    frames(3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].y, 0.5f, 1e-5f);
}

// Axes that are off keep their position.
TEST_F(ScrollRectTest, OnlyTheAxesTurnedOnMove) {
    scroll->setMovementType(ScrollRect::MovementType::Unrestricted);
    scroll->setInertia(false);
    scroll->setVertical(false);
    // Steps of (3, -4): the drag starts at the second one and follows 24 units to the right.
    drag({100, 60}, {130, 20}, 10);
    EXPECT_EQ(contentAt().y, 0);
    EXPECT_NEAR(contentAt().x, 24, 1e-3f);
    scroll->setHorizontal(false);
    drag({100, 60}, {70, 20}, 10);
    EXPECT_NEAR(contentAt().x, 24, 1e-3f);
}

}  // namespace engine::ui::test
