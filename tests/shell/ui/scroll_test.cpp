// The scroll content's reports and the scroll view it builds, seen from Lua.
#include <string>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "shell/ui/UIScrollContent.h"
#include "shell/ui/UIScrollView.h"
#include "tests/shell/ui/TriggerScene.h"

namespace {

using engine::Vec2;
using GameLib::ui::UIScrollContent;
using GameLib::ui::UIScrollView;

class ScrollContentTest : public shelltest::TriggerSceneTest {
protected:
    ScrollContentTest() {
        content = element("Content", canvas, {100, 100});
        add<UIScrollContent>(content);
        run(R"lua(
            local c = find("Content", GameLib.ui.UIScrollContent)
            c.onSizeChange:AddListener(rec("size"))
            c.onPositionChange = rec("moved")
        )lua");
    }
    engine::RectTransform* rt() { return content->rectTransform(); }
    engine::GameObject* content = nullptr;
};

// Every change that leaves the rectangle different from the one at creation is reported; a change
// back to it is not.
TEST_F(ScrollContentTest, SizeChangesAreMeasuredAgainstTheRectangleOfCreation) {
    struct Case {
        Vec2 size;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {{100, 200}, {"size"}},  // A to B
        {{100, 100}, {}},        // back to A
        {{100, 100}, {}},        // no change
        {{150, 100}, {"size"}}, {{150, 300}, {"size"}},
    };
    for (const Case& c : cases) {
        rt()->setSizeDelta(c.size);
        EXPECT_EQ(journal(), c.reports) << c.size.x << " x " << c.size.y;
    }
    // Another pivot moves the rectangle around the pivot: that is a change too.
    rt()->setPivot({0, 0});
    EXPECT_EQ(journal(), std::vector<std::string>{"size"});
}

// A move is reported in the next frame, once; a move within the engine's vector tolerance is not.
TEST_F(ScrollContentTest, MovesAreReportedOnceAFrameAboveTheTolerance) {
    struct Case {
        engine::Vec3 position;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {{0, 30, 0}, {"moved"}},        {{0, 30, 0}, {}},
        {{0, 30.000005f, 0}, {}},                                // squared distance 2.5e-11
        {{0.00002f, 30, 0}, {"moved"}}, {{0, 0, 1}, {"moved"}},  // any axis counts
    };
    frames(1);
    journal();
    for (const Case& c : cases) {
        rt()->setLocalPosition(c.position);
        frames(1);
        EXPECT_EQ(journal(), c.reports) << c.position.x << ", " << c.position.y << ", " << c.position.z;
    }
    run("find('Content', GameLib.ui.UIScrollContent).onPositionChange = nil");
    rt()->setLocalPosition({0, 99, 0});
    frames(1);
    EXPECT_EQ(journal(), std::vector<std::string>{});
}

// A panel 200 x 100 at the screen's centre (screen x 860..1060, y 490..590) with its viewport
// filling it and 100 lines of 20 units as content.
class ScrollViewTest : public shelltest::TriggerSceneTest {
protected:
    ScrollViewTest() {
        panel = element("Panel", canvas, {200, 100});
        viewport = element("Viewport", panel, {0, 0});
        viewport->rectTransform()->setAnchorMin({0, 0});
        viewport->rectTransform()->setAnchorMax({1, 1});
        add<engine::ui::Image>(viewport);
        content = element("Content", viewport, {200, 2000});
        engine::RectTransform* rt = content->rectTransform();
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setPivot({0.5f, 1});
        rt->setAnchoredPosition({});
    }
    engine::ui::ScrollRect* scroll() { return viewport->getComponent<engine::ui::ScrollRect>(); }
    Vec2 contentAt() { return content->rectTransform()->anchoredPosition(); }

    engine::GameObject* panel = nullptr;
    engine::GameObject* viewport = nullptr;
    engine::GameObject* content = nullptr;
};

TEST_F(ScrollViewTest, CreationBuildsTheScrollArea) {
    run("Engine.GameObject.Find('Panel'):AddComponent(GameLib.ui.UIScrollView)");
    auto* view = panel->getComponent<UIScrollView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(scroll(), nullptr);
    EXPECT_EQ(view->_scrollRect, scroll());
    EXPECT_EQ(view->_viewRect, viewport->rectTransform());
    EXPECT_EQ(view->_contentRect, content->rectTransform());
    EXPECT_EQ(view->_content, content->getComponent<UIScrollContent>());
    EXPECT_EQ(scroll()->content(), content->rectTransform());
    EXPECT_FLOAT_EQ(scroll()->decelerationRate(), 0.1f);
    // Off at creation; before the first frame the taller content turns vertical scrolling on.
    EXPECT_FALSE(scroll()->vertical());
    EXPECT_FALSE(scroll()->horizontal());
    frames(1);
    EXPECT_TRUE(scroll()->vertical());
    EXPECT_FALSE(scroll()->horizontal());
    // Content that shrinks to fit stops scrolling and shows its top.
    content->rectTransform()->setAnchoredPosition({0, 300});
    content->rectTransform()->setSizeDelta({200, 80});
    EXPECT_FALSE(scroll()->vertical());
    EXPECT_NEAR(contentAt().y, 0, 1e-3f);
}

// Each axis scrolls exactly while the content is larger than the 200 x 100 viewport on it, also
// after the content went back to the size it had when the view was made (which its onSizeChange
// does not report). An axis that stops shows the content from its top.
TEST_F(ScrollViewTest, EachAxisFollowsEveryContentSize) {
    struct Case {
        Vec2 size;
        bool horizontal, vertical;
    };
    const Case cases[] = {
        {{100, 300}, false, true},   // narrower
        {{100, 50}, false, false},   // and lower
        {{400, 300}, true, true},    // the size of creation again
        {{200, 100}, false, false},  // as large as the viewport is not larger
        {{201, 101}, true, true},   {{400, 50}, true, false}, {{400, 300}, true, true},
    };
    content->rectTransform()->setSizeDelta({400, 300});
    add<UIScrollView>(panel);
    frames(1);
    ASSERT_TRUE(scroll()->horizontal());
    ASSERT_TRUE(scroll()->vertical());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
        content->rectTransform()->setAnchoredPosition({0, 40});
        content->rectTransform()->setSizeDelta(c.size);
        EXPECT_EQ(scroll()->horizontal(), c.horizontal);
        EXPECT_EQ(scroll()->vertical(), c.vertical);
        if (!c.vertical) {
            EXPECT_NEAR(contentAt().y, 0, 1e-3f);
        }
        frames(1);
        EXPECT_EQ(scroll()->horizontal(), c.horizontal) << "a frame later";
        EXPECT_EQ(scroll()->vertical(), c.vertical) << "a frame later";
    }
}

TEST_F(ScrollViewTest, WithoutAViewportItLogsAndDoesNothing) {
    engine::GameObject* bare = element("Bare", canvas, {50, 50});
    add<UIScrollView>(bare);
    frames(1);
    EXPECT_EQ(countPrefix("UIScrollView on 'Bare' needs UI children"), 1);
    EXPECT_EQ(bare->getComponent<UIScrollView>()->_scrollRect, nullptr);
}

// A flick through the engine's input: the content follows the finger, glides on after the lift,
// slowing down (to a tenth of its speed each second), and the content reports its moves to Lua.
TEST_F(ScrollViewTest, AFlickScrollsOnAfterTheFingerLifts) {
    add<UIScrollView>(panel);
    run("find('Content', GameLib.ui.UIScrollContent).onPositionChange = function() moves = (moves or 0) + 1 "
        "end");
    frames(1);
    input().touchDown(1, {960, 580});
    frames(1);
    for (float y : {570.0f, 550.0f, 530.0f, 510.0f}) {
        input().touchMove(1, {960, y});
        frames(1);
    }
    // The drag began at 570 (10 pixels), so the content followed 60 units.
    EXPECT_NEAR(contentAt().y, 60, 1e-3f);
    input().touchUp(1, {960, 500});
    frames(1);
    float lifted = contentAt().y;
    std::vector<float> path;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        path.push_back(contentAt().y);
    }
    EXPECT_GT(path.front(), lifted);
    EXPECT_GT(path.back(), path.front());
    EXPECT_EQ(path.back(), path[path.size() - 2]) << "at rest after four seconds";
    EXPECT_EQ(scroll()->velocity().y, 0);
    EXPECT_GE(number("moves"), 6);
    // Not sideways: the horizontal axis is off.
    EXPECT_EQ(contentAt().x, 0);
}

}  // namespace
